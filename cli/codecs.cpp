#include "codecs.h"

#include "charset/guess.h"
#include "messages/messages.h"
#include "mime/mime.h"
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
// join them. The guessed set is told to `guessed` once it is known.
std::vector<std::unique_ptr<ByteStream>> stagesFor(const CodecCommand &c, std::function<void(GuessedCharset)> guessed)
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
        if (c.guessCharset)
            stages.push_back(MakeGuessedCharsetToText(std::move(guessed)));
        else if (c.charset)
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
    const std::vector<std::unique_ptr<ByteStream>> stages = stagesFor(command, [&input](GuessedCharset guess) {
        SayError(Tr("%1$s: read as %2$s (the character set guessed)", {input.Name(), GuessedCharsetName(guess)}));
    });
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

void ConvertMime(const MimeCommand &command, Input &input, const std::function<void(std::string_view)> &write)
{
    std::string text;
    input.ReadAll(text);
    std::string out;
    try {
        if (command.decode) {
            out = mime::DecodeHeader(text);
        } else {
            std::string_view value = text;
            if (value.ends_with("\r\n"))
                value.remove_suffix(2);
            else if (value.ends_with('\n'))
                value.remove_suffix(1);
            mime::HeaderCharset charset = mime::HeaderCharset::Utf8;
            switch (command.charset.value_or(TextCharset::Utf8)) {
            case TextCharset::Utf8:
                break;
            case TextCharset::ShiftJis:
                charset = mime::HeaderCharset::ShiftJis;
                break;
            case TextCharset::EucJp:
                charset = mime::HeaderCharset::EucJp;
                break;
            case TextCharset::Iso2022Jp:
                charset = mime::HeaderCharset::Iso2022Jp;
                break;
            }
            out = mime::EncodeHeader(value, charset) + "\n";
        }
    } catch (const mime::HeaderError &error) { // named with the input it stands in
        throw Failure{input.Name() + ": " + error.what()};
    }
    write(out);
}

int RunMimeCommand(const MimeCommand &command)
{
    return RunReported([&command] {
        Input input(command.input.path);
        ConvertMime(command, input, WriteOut);
        return 0;
    });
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
