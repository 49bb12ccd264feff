#include "codecs.h"

#include "stream/stream.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace benri::cli {
namespace {

// Without a character set the codecs work on bytes as they are. With one,
// on text: what is encoded must be UTF-8 and is encoded in the set first;
// what is decoded is read in the set and written as UTF-8, bytes that make
// no character becoming U+FFFD, and a percent-encoded text's characters
// that are not escapes are encoded in the set before the escapes' bytes
// join them.
std::vector<std::unique_ptr<ByteStream>> stagesFor(const CodecCommand &c)
{
    std::unique_ptr<ByteStream> codec;
    switch (c.codec) {
    case CodecCommand::Codec::Base64:
        codec = c.decode ? MakeBase64Decoder() : MakeBase64Encoder(c.wrap);
        break;
    case CodecCommand::Codec::Uri:
        codec = !c.decode ? MakeUriEncoder() : c.charset ? MakeUriTextDecoder(*c.charset) : MakeUriDecoder();
        break;
    case CodecCommand::Codec::Base32:
        codec = c.decode ? MakeBase32Decoder() : MakeBase32Encoder();
        break;
    }
    std::vector<std::unique_ptr<ByteStream>> stages;
    if (c.decode) {
        stages.push_back(std::move(codec));
        if (c.charset)
            stages.push_back(MakeCharsetToText(*c.charset));
    } else {
        if (c.charset)
            stages.push_back(MakeTextToCharset(*c.charset));
        stages.push_back(std::move(codec));
    }
    return stages;
}

} // namespace

void Convert(const CodecCommand &command, Input &input, const std::function<void(std::string_view)> &write)
{
    const std::vector<std::unique_ptr<ByteStream>> stages = stagesFor(command);
    // Read straight into a buffer nothing fills first; each stage writes
    // into one of its own, kept from piece to piece.
    const std::unique_ptr<char[]> piece(new char[kReadSize]);
    std::vector<std::string> outs(stages.size());
    try {
        for (;;) {
            std::string_view in(piece.get(), input.Read(piece.get(), kReadSize));
            const bool done = in.empty();
            for (std::size_t k = 0; k < stages.size(); ++k) {
                outs[k].clear();
                stages[k]->Feed(in, outs[k]);
                if (done)
                    stages[k]->Finish(outs[k]);
                in = outs[k];
            }
            if (!in.empty())
                write(in);
            if (done)
                return;
        }
    } catch (const StreamError &error) { // bad text, named with the input it stands in
        throw Failure{input.Name() + ": " + error.what()};
    }
}

int RunCodecCommand(const CodecCommand &command)
{
    PrepareForStreaming();
    return RunReported([&command] {
        Input input(command.input.path);
        Convert(command, input, WriteOut);
        return 0;
    });
}

} // namespace benri::cli
