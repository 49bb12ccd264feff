#pragma once

#include <QString>
#include <string>
#include <thread>

// The family name the toolkit's default font carries where the desktop
// names none (its generic and GNOME themes). It is no installed family:
// fontconfig resolves it, as its alias for the sans-serif face.
inline constexpr char kToolkitDefaultFamily[] = "Sans Serif";

// The faces the desktop's font configuration gives, as fontconfig matches
// them for the toolkit.
struct DesktopFaces
{
    // The family of the desktop's Japanese sans-serif face; empty where no
    // installed face covers Japanese.
    QString japanese;
    // The installed family the toolkit's default family name stands for;
    // empty where fontconfig gives none.
    QString toolkitDefault;
};

// Reads the desktop's font configuration on a thread of its own while the
// toolkit starts up: the window's first text needs it, and reading it (the
// configuration files, then the cached list of fonts) is the slowest step
// before that text can be laid out. The toolkit finds it read already. On
// the way it finds the faces the window's first text needs (DesktopFaces).
// Joined when destroyed or asked for them: start it first thing, and end it
// before the first text is measured, so that the toolkit never waits on it
// halfway.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

    // Waits for the thread.
    DesktopFaces faces();

private:
    void wait();

    // Written by the thread, read once it is joined.
    std::string m_japanese;
    std::string m_toolkitDefault;
    std::thread m_thread;
};

// Kanji in the face kana are drawn in, whatever the locale. Kana are
// Japanese alone, so the toolkit draws them in a Japanese face; kanji are
// shared with Chinese and Korean, and the toolkit falls back for them to the
// face the locale's language prefers: under an English or C locale that may
// be any face with the characters (a rounded one, a Chinese one), beside
// Japanese kana in the same caption. Names `faces.japanese` as the
// application font's substitute, first among its fallbacks for every
// script; Latin text keeps the application font's face. To be called before
// any text is laid out in the application font.
void PreferJapaneseFace(const DesktopFaces &faces);
