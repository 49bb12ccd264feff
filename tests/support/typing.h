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
