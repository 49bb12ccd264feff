#include "mime/mime.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace benri::mime;

// Any text reads as a header value or raises HeaderError. Text the fuzzer
// gives as UTF-8 is written in B words of each charset that holds it and
// reads back: to itself in UTF-8; in the others to a text that the same
// round trip leaves as it is (¥, half-width katakana and the like may come
// back in the form the charset reads).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    try {
        DecodeHeader(text);
    } catch (const HeaderError &) {
    }
    for (const HeaderCharset charset :
         {HeaderCharset::Utf8, HeaderCharset::ShiftJis, HeaderCharset::EucJp, HeaderCharset::Iso2022Jp}) {
        const HeaderLayout layout{int(size % 80), "\r\n"};
        std::string value;
        try {
            value = EncodeHeader(text, charset, layout);
        } catch (const HeaderError &) {
            continue;
        }
        // A value that starts on the second line (nothing fits after the
        // columns given) reads with the blank that begins that line.
        auto read = [](const std::string &encoded) {
            const std::string_view fold = "\r\n ";
            return DecodeHeader(std::string_view(encoded).substr(encoded.starts_with(fold) ? fold.size() : 0));
        };
        const std::string once = read(value);
        if (charset == HeaderCharset::Utf8 ? once != text : read(EncodeHeader(once, charset, layout)) != once)
            abort();
    }
    return 0;
}
