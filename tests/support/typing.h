#pragma once

#include <QApplication>
#include <QInputMethodEvent>

// Japanese is typed through an input method, which commits whole strings
// (and shows a pre-edit string while the user composes).
inline void commitText(QWidget *w, const QString &text, const QString &preedit = QString())
{
    QInputMethodEvent event(preedit, {});
    event.setCommitString(text);
    QApplication::sendEvent(w, &event);
}

// A long unbroken run of Base64-like characters, as a pasted token is.
inline QString LongToken(int length)
{
    QString token;
    token.reserve(length);
    for (int i = 0; i < length; ++i)
        token += QChar(u"ABCDEFGHabcdefgh0123456789+/="[i % 29]);
    return token;
}
