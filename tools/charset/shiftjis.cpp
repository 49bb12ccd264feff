/*
 * Connects the header's Shift_JIS reading and writing to UTF-8. FromUtf8 gives each character to
 * Put through Utf8ToCharset, and ToUtf8 runs one Decoder over a whole text. The Decoder's UTF-8
 * methods pass Read and Finish callbacks that write each character with PutUtf8 and copy runs of
 * ASCII as they are.
 */
#include "charset/shiftjis.h"

#include <cstring>

namespace benri::shiftjis {

const char *FromUtf8(const char *in, const char *end, char *&o, char32_t *bad)
{
    return Utf8ToCharset(in, end, o, bad, Put);
}

namespace {

void putAscii(char *&o, const unsigned char *run, std::size_t n)
{
    std::memcpy(o, run, n);
    o += n;
}

} // namespace

char *ToUtf8(const char *in, const char *end, char *o)
{
    Decoder decoder;
    o = decoder.Decode(reinterpret_cast<const unsigned char *>(in), reinterpret_cast<const unsigned char *>(end), o);
    // Finish comes after Decode so that a lead byte left at the text's end becomes U+FFFD rather
    // than being lost.
    return decoder.Finish(o);
}

char *Decoder::Decode(const unsigned char *p, const unsigned char *end, char *o)
{
    // A run of ASCII bytes is copied whole with memcpy, since those bytes are already its UTF-8.
    Read(
        p, end, [&o](char16_t c) { PutUtf8(c, o); },
        [&o](const unsigned char *run, std::size_t n) { putAscii(o, run, n); });
    return o;
}

char *Decoder::Finish(char *o)
{
    Finish([&o](char16_t c) { PutUtf8(c, o); });
    return o;
}

std::string UnencodableMessage(char32_t c)
{
    return benri::UnencodableMessage("Shift_JIS", c);
}

} // namespace benri::shiftjis
