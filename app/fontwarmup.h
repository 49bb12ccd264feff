#pragma once

#include <QString>
#include <string>
#include <thread>

// Reads the desktop's font configuration on a thread of its own while the
// toolkit starts up: the window's first text needs it, and reading it (the
// configuration files, then the cached list of fonts) is the slowest step
// before that text can be laid out. The toolkit finds it read already. On
// the way it finds the face the desktop gives Japanese sans-serif text.
// Joined when destroyed or asked for that face: start it first thing, and
// end it before the first text is measured, so that the toolkit never waits
// on it halfway.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

    // Waits for the thread. The family of the desktop's Japanese
    // sans-serif face; empty where no installed face covers Japanese.
    QString japaneseFamily();

private:
    void wait();

    std::string m_japaneseFamily; // written by the thread, read once it is joined
    std::thread m_thread;
};

// Kanji in the face kana are drawn in, whatever the locale. Kana are
// Japanese alone, so the toolkit draws them in a Japanese face; kanji are
// shared with Chinese and Korean, and the toolkit falls back for them to the
// face the locale's language prefers: under an English or C locale that may
// be any face with the characters (a rounded one, a Chinese one), beside
// Japanese kana in the same caption. Names `family` as the application
// font's substitute, first among its fallbacks for every script; Latin text
// keeps the application font's face. To be called before any text is laid
// out in the application font.
void PreferJapaneseFace(const QString &family);
