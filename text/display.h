#pragma once

#include "textbuffer.h"

#include <QString>
#include <QStringView>

// What a text control shows for the characters of its text: exactly one
// shown character for each, so that positions in the text and in what is
// laid out are the same. The one home of that rule.
enum class DisplayOf {
    // A single-line field: a line break shows as "↵" (a CRLF as one, its LF
    // taking no room); tabs and other control characters as blanks.
    SingleLine,
    // A stretch of one line of a text area (it holds no line breaks): tabs
    // stay tabs; other control characters show as blanks.
    WrappedLine,
};

inline QString DisplayText(QStringView text, DisplayOf how)
{
    QString shown = text.toString();
    QChar *c = shown.data();
    const qsizetype n = shown.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        if (u >= 0x20 && u != 0x7F && !TextBuffer::isLineBreak(c[i]))
            continue;
        if (how == DisplayOf::SingleLine && TextBuffer::isLineBreak(c[i])) {
            const bool secondHalf = u == u'\n' && i > 0 && text[i - 1] == u'\r';
            c[i] = secondHalf ? QChar(0x200B) : QChar(0x21B5); // zero width, ↵
        } else if (u != u'\t' || how == DisplayOf::SingleLine) {
            c[i] = u' ';
        }
    }
    return shown;
}
