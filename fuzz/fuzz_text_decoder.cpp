// Text as other programs hand it over: whatever the bytes and wherever the
// pieces end, decoding a piece at a time gives the text of the whole.
#include "charset/textdecoder.h"

#include <cstdlib>

using namespace benri;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses where the pieces end; the rest is the text.
    const unsigned step = 1 + data[0] % 7;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    for (const auto encoding : {TextDecoder::Encoding::Utf8, TextDecoder::Encoding::Latin1,
                                TextDecoder::Encoding::CompoundText}) {
        QString whole;
        {
            TextDecoder decoder(encoding);
            decoder.feed(bytes, whole);
            decoder.finish(whole);
        }
        QString pieces;
        TextDecoder decoder(encoding);
        for (qsizetype at = 0; at < bytes.size(); at += step)
            decoder.feed(bytes.sliced(at, std::min<qsizetype>(step, bytes.size() - at)), pieces);
        decoder.finish(pieces);
        if (pieces != whole)
            abort();
    }
    return 0;
}
