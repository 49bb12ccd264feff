#include "stream/stream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using namespace benri;

namespace {

// The stream's output for the input cut into pieces of the given sizes (the
// last piece takes the rest); an error's message stands for the output.
std::string run(const std::function<std::unique_ptr<ByteStream>()> &make, std::string_view in,
                const std::vector<std::size_t> &cuts)
{
    auto stream = make();
    std::string out;
    try {
        std::size_t at = 0;
        for (const std::size_t cut : cuts) {
            const std::size_t take = std::min(cut, in.size() - at);
            stream->Feed(in.substr(at, take), out);
            at += take;
        }
        stream->Feed(in.substr(at), out);
        stream->Finish(out);
    } catch (const StreamError &error) {
        return std::string("error: ") + error.what();
    }
    return out;
}

} // namespace

// The streaming decoders and encoders, fed the input cut where the fuzzer
// says (its first bytes give the piece sizes), give what they give for the
// whole input in one piece.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const std::vector<std::size_t> cuts = {std::size_t(data[0] % 17), std::size_t(data[1]), std::size_t(data[2] % 5)};
    const std::string_view in(reinterpret_cast<const char *>(data) + 3, size - 3);
    const std::function<std::unique_ptr<ByteStream>()> makers[] = {
        [] { return MakeBase64Decoder(); },
        [] { return MakeUriDecoder(); },
        [] { return MakeBase32Decoder(); },
        [] { return MakeCharsetToText(CharsetChoice::ShiftJIS); },
        [] { return MakeTextToCharset(CharsetChoice::ShiftJIS); },
        [] { return MakeUriTextDecoder(CharsetChoice::ShiftJIS); },
        [] { return MakeUriTextDecoder(CharsetChoice::UTF8); },
        [] { return MakeUriTextDecoder(TextCharset::EucJp); },
        [] { return MakeUriTextDecoder(TextCharset::Iso2022Jp); },
        [] { return MakeCharsetToText(CharsetChoice::UTF8); },
        [] { return MakeTextToCharset(CharsetChoice::UTF8); },
        [] { return MakeBase64Encoder(); },
        [data] { return MakeBase64Encoder(data[0] % 9); },
        [] { return MakeBase32Encoder(); },
        [] { return MakeUriEncoder(); },
        [] { return MakeEucJpToText(); },
        [] { return MakeIso2022JpToText(); },
        [] { return MakeTextToEucJp(); },
        [] { return MakeTextToIso2022Jp(); },
        [] { return MakeGuessedCharsetToText({}); },
    };
    for (const auto &make : makers) {
        if (run(make, in, cuts) != run(make, in, {}))
            abort();
    }
    return 0;
}
