#pragma once

#include "charset/charsetchoice.h"
#include "charset/shiftjis.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace benri {

// The text's bytes in the chosen set, with no byte-order mark or terminator.
// Shift_JIS is the web's Shift_JIS (code page 932 with the NEC and IBM
// extensions). A character Shift_JIS cannot hold raises ToolError naming it.
QByteArray TextToCharset(const QString &text, CharsetChoice choice);
// The same bytes for text given as UTF-8 (read as CharsetToText reads it).
QByteArray Utf8ToCharset(QByteArrayView utf8, CharsetChoice choice);

// The bytes read in the chosen set. Invalid or unmapped sequences become
// U+FFFD, exactly as a browser's TextDecoder reads them.
QString CharsetToText(const QByteArray &bytes, CharsetChoice choice);
// The same text, as UTF-8.
QByteArray CharsetToUtf8(QByteArrayView bytes, CharsetChoice choice);

// UTF-8 read a piece at a time, exactly as CharsetToText reads it whole: a
// character cut at the end of a piece is finished by the next.
class Utf8Decoder
{
public:
    // Appends to `out` the text of `bytes`.
    void feed(QByteArrayView bytes, QString &out);
    // Appends what an unfinished character at the end becomes (U+FFFD) and
    // starts over.
    void finish(QString &out);

    // The same over raw memory: `o` needs room for as many units as there
    // are bytes, and two more; each returns the end of what it wrote.
    char16_t *decode(const unsigned char *p, const unsigned char *end, char16_t *o);
    char16_t *finish(char16_t *o);

private:
    // The beginning of a character that the end of a piece cut short.
    unsigned char m_pending[3] = {};
    int m_pendingSize = 0;
};

// Bytes in the chosen set read a piece at a time, exactly as CharsetToText
// reads them whole: a character cut at the end of a piece is finished by
// the next.
class CharsetDecoder
{
public:
    explicit CharsetDecoder(CharsetChoice choice)
        : m_choice(choice)
    {
    }
    // Appends to `out` the text of `bytes`.
    void feed(QByteArrayView bytes, QString &out);
    // Appends what an unfinished character at the end becomes (U+FFFD) and
    // starts over.
    void finish(QString &out);

private:
    CharsetChoice m_choice;
    Utf8Decoder m_utf8;
    shiftjis::Decoder m_shiftJis;
};

} // namespace benri
