#pragma once

// The text size of the window's controls. The layout was drawn for one text
// size; whatever the desktop's font size, the controls use the largest size
// at which every caption fits its control (CaptionFits), in
// device-independent pixels, so that it grows with the screen's scale only.
// Measuring every caption loads each face at more than one size, the most
// costly step in opening the window: a size remembered from an earlier
// start with the same fonts, captions and screen is used without it, and
// checked once the window has painted.
#include <QString>
#include <functional>
#include <optional>

class TabPanel;

class TextSizeFit
{
public:
    // The size fitted for a given set of fonts, captions and screen (named
    // by a key), kept from one start to the next.
    struct Memo
    {
        std::function<std::optional<int>(const QString &key)> recall;
        std::function<void(const QString &key, int pixels)> remember;
    };

    // Fits the text of the controls placed on `panel`, and of the panel's
    // tabs.
    TextSizeFit(TabPanel *panel, Memo memo);

    // Gives the controls the size recalled for them, or else the size that
    // fits, which is remembered.
    void Fit();
    // Whether the size was recalled and waits for Check().
    bool Recalled() const { return m_recalled.has_value(); }
    // Fits again: a recalled size that no longer fits, or that is no longer
    // the largest that does, is put right and remembered.
    void Check();

private:
    // The largest size at which every caption fits its control.
    int fitted() const;
    void set(int pixels);
    // Names what the fit depends on.
    QString key() const;

    TabPanel *m_panel;
    Memo m_memo;
    QString m_key;
    std::optional<int> m_recalled; // until checked
};
