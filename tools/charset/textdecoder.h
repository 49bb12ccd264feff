#pragma once

#include "charset/charset.h"

#include <QByteArrayView>
#include <QString>
#include <memory>

namespace benri {

// Text that another program hands over (the X11 clipboard and primary
// selection, a drop), in the encodings X11 programs send, decoded a piece
// at a time: whatever the pieces, the text is the same as the whole decoded
// in one go, and what is kept between pieces never grows with the text.
//
// - Utf8 (UTF8_STRING): as CharsetToText reads UTF-8; a leading U+FEFF is
//   kept, each maximal invalid subsequence becomes one U+FFFD.
// - Latin1 (STRING): ISO 8859-1, one character a byte.
// - CompoundText (COMPOUND_TEXT): ISO 2022, starting in ASCII with the
//   Latin-1 right half. Its escapes bring in JIS X 0208 (and the 1978 set
//   read as it), JIS X 0212, JIS X 0201 (Roman and katakana), GB 2312,
//   KS C 5601, the ISO 8859 right halves, UTF-8 segments and extended
//   segments named by their encoding; the direction marks are left out.
//   The double-byte sets, the right halves and the named segments are read
//   with the C library's converters, as X11 programs write them. A character
//   of a set that cannot be read, and bytes that make no character, become
//   U+FFFD.
class TextDecoder
{
public:
    enum class Encoding { Utf8, Latin1, CompoundText };

    explicit TextDecoder(Encoding encoding);
    ~TextDecoder();
    TextDecoder(const TextDecoder &) = delete;
    TextDecoder &operator=(const TextDecoder &) = delete;

    // Appends to `out` the text of `bytes`; a character or an escape cut by
    // the end of the piece waits for the next.
    void feed(QByteArrayView bytes, QString &out);
    // Appends what an unfinished character at the end becomes (U+FFFD).
    void finish(QString &out);

private:
    struct CompoundText;

    Encoding m_encoding;
    Utf8Decoder m_utf8;
    std::unique_ptr<CompoundText> m_compound;
};

} // namespace benri
