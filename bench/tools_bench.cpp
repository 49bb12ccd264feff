// Tool throughput beside the command-line peers.
#include "common.h"

#include "base32/base32.h"
#include "charset/charset.h"
#include "codec/codec.h"
#include "password/password.h"
#include "qrcode/qrcode.h"
#include "regex/regex.h"
#include "stream/stream.h"
#include "unixtime/unixtime.h"

#include <functional>
#include <memory>
#include <string>

using namespace benri;

namespace {

// The stream fed in the command line's pieces of 256 KiB, as benri-cli
// would run it; the bytes it wrote.
std::size_t runStream(const std::function<std::unique_ptr<ByteStream>()> &make, const std::string &in)
{
    // For example, a 16 MiB input is fed as 64 pieces and then finished. The last piece is shorter
    // when the size is not a multiple of 256 KiB, and an empty input gets only Finish.
    constexpr std::size_t kPiece = 256 * 1024;
    // A fresh stream on each call, so every benchmark iteration pays for setup and carries no
    // state from the previous run.
    auto stream = make();
    std::string out;
    std::size_t written = 0;
    for (std::size_t at = 0; at < in.size(); at += kPiece) {
        // Cleared before each piece, so out never grows past one piece's output. Only the running
        // byte count is kept.
        out.clear();
        stream->Feed(std::string_view(in).substr(at, kPiece), out);
        written += out.size();
    }
    out.clear();
    stream->Finish(out);
    return written + out.size();
}

// Feeds the whole input at once and keeps everything Feed and Finish write. It prepares encoded
// inputs at registration, outside any timing.
std::string wholeOf(const std::function<std::unique_ptr<ByteStream>()> &make, const std::string &in)
{
    auto stream = make();
    std::string out;
    stream->Feed(in, out);
    stream->Finish(out);
    return out;
}

// EUC-JP and ISO-2022-JP both ways, and the guess before EUC-JP, on 64 MiB
// beside iconv for the same conversion: at least as fast.
void registerJapaneseStreams()
{
    const qsizetype size = 64 * MiB;
    const QString n = sizeName(size);
    const QByteArray text = pastedJson(size).toUtf8();
    auto utf8 = std::make_shared<std::string>(text.toStdString());
    // The EUC-JP and ISO-2022-JP inputs come from these encoders, so each decode row reads exactly
    // what the matching encode row writes.
    auto euc = std::make_shared<std::string>(wholeOf(MakeTextToEucJp, *utf8));
    auto iso = std::make_shared<std::string>(wholeOf(MakeTextToIso2022Jp, *utf8));
    // The peers read files holding the same bytes the ours rows get in memory.
    const QString utf8File = writeFile(QStringLiteral("jis-utf8-") + n, text);
    const QString eucFile = writeFile(QStringLiteral("eucjp-") + n, QByteArray::fromStdString(*euc));
    const QString isoFile = writeFile(QStringLiteral("iso2022jp-") + n, QByteArray::fromStdString(*iso));
    struct Row
    {
        const char *what;
        std::function<std::unique_ptr<ByteStream>()> make;
        std::shared_ptr<std::string> input;
        QStringList peer;
        QString peerInput;
    };
    // GuessedEucJpDecode has the same input and peer as EucJpDecode, so the gap between their ours
    // figures is the cost of guessing. Its callback is left empty.
    const Row rows[] = {
        {"EucJpEncode", MakeTextToEucJp, utf8, {"iconv", "-f", "UTF-8", "-t", "EUC-JP"}, utf8File},
        {"EucJpDecode", MakeEucJpToText, euc, {"iconv", "-f", "EUC-JP", "-t", "UTF-8"}, eucFile},
        {"Iso2022JpEncode", MakeTextToIso2022Jp, utf8, {"iconv", "-f", "UTF-8", "-t", "ISO-2022-JP"}, utf8File},
        {"Iso2022JpDecode", MakeIso2022JpToText, iso, {"iconv", "-f", "ISO-2022-JP", "-t", "UTF-8"}, isoFile},
        {"GuessedEucJpDecode", [] { return MakeGuessedCharsetToText({}); }, euc,
         {"iconv", "-f", "EUC-JP", "-t", "UTF-8"}, eucFile},
    };
    for (const Row &row : rows) {
        const QString what = QLatin1String(row.what);
        // Throughput is counted against the input's size, once per iteration.
        add(what + QStringLiteral("/ours/") + n, [row](benchmark::State &state) {
               for (auto _ : state)
                   benchmark::DoNotOptimize(runStream(row.make, *row.input));
               state.SetBytesProcessed(state.iterations() * std::int64_t(row.input->size()));
           })->Iterations(3);
        add(what + QStringLiteral("/peer/") + n,
            [row](benchmark::State &state) { runPeer(state, row.peer, row.peerInput); })
            ->Iterations(3);
        // A target of 1.0 pairs the ours and peer benchmarks of one row under the name what/size.
        targets().push_back({what + QLatin1Char('/') + n, what + QStringLiteral("/ours/") + n,
                             what + QStringLiteral("/peer/") + n, 1.0, {}});
    }
}

} // namespace

void registerTools()
{
    for (const qsizetype size : {1 * MiB, 16 * MiB}) {
        const QString n = sizeName(size);
        auto text = std::make_shared<QString>(pastedJson(size));
        // Every input is prepared once per size, before timing. The [=] lambdas below capture
        // these shared_ptrs, not the data.
        auto utf8 = std::make_shared<QByteArray>(text->toUtf8());
        auto base64 = std::make_shared<QString>(EncodeBase64(*utf8, 76));
        auto percent = std::make_shared<QString>(EncodeURLComponent(*utf8));
        auto sjis = std::make_shared<QByteArray>(TextToCharset(*text, CharsetChoice::ShiftJIS));
        const QString utf8File = writeFile(QStringLiteral("utf8-") + n, *utf8);
        const QString base64File = writeFile(QStringLiteral("base64-") + n, base64->toLatin1());
        const QString sjisFile = writeFile(QStringLiteral("sjis-") + n, *sjis);
        // Most tools count throughput against the UTF-8 text's size, decoders included, so
        // encoding and decoding the same text report comparable figures. ShiftJisDecode passes its
        // own input size instead.
        const qint64 bytes = utf8->size();

        // Captures by reference only while registering. The registered lambda copies body and
        // processed, so it stays valid after this loop iteration ends.
        auto tool = [&](const QString &name, auto body, qint64 processed) {
            add(name, [body, processed](benchmark::State &state) {
                for (auto _ : state)
                    benchmark::DoNotOptimize(body());
                state.SetBytesProcessed(state.iterations() * processed);
            });
        };
        // The peer gets the command and the file written from the same input as ours.
        auto peer = [&](const QString &name, const QStringList &command, const QString &file) {
            add(name, [command, file](benchmark::State &state) { runPeer(state, command, file); });
        };
        // Called once per pair after both benchmarks are registered, so the target names match the
        // names given to tool and peer.
        auto pair = [&](const QString &what) {
            // At least as fast as the command-line peer.
            targets().push_back({what + QLatin1Char('/') + n, what + QStringLiteral("/ours/") + n,
                                 what + QStringLiteral("/peer/") + n, 1.0, {}});
        };

        tool(QStringLiteral("Base64Encode/ours/") + n, [=] { return Base64EncodeText(*text, CharsetChoice::UTF8); },
             bytes);
        peer(QStringLiteral("Base64Encode/peer/") + n, {"base64", "-w", "76"}, utf8File);
        pair(QStringLiteral("Base64Encode"));
        tool(QStringLiteral("Base64Decode/ours/") + n, [=] { return Base64DecodeText(*base64, CharsetChoice::UTF8); },
             bytes);
        peer(QStringLiteral("Base64Decode/peer/") + n, {"base64", "-d", "-i"}, base64File);
        pair(QStringLiteral("Base64Decode"));
        // Percent encoding and decoding are registered without a peer or a target.
        tool(QStringLiteral("PercentEncode/ours/") + n, [=] { return UriEncodeText(*text, CharsetChoice::UTF8); },
             bytes);
        tool(QStringLiteral("PercentDecode/ours/") + n, [=] { return UriDecodeText(*percent, CharsetChoice::UTF8); },
             bytes);
        tool(QStringLiteral("ShiftJisEncode/ours/") + n,
             [=] { return TextToCharset(*text, CharsetChoice::ShiftJIS); }, bytes);
        peer(QStringLiteral("ShiftJisEncode/peer/") + n, {"iconv", "-f", "UTF-8", "-t", "CP932"}, utf8File);
        pair(QStringLiteral("ShiftJisEncode"));
        // Counted against the Shift_JIS bytes, the input this decoder actually reads.
        tool(QStringLiteral("ShiftJisDecode/ours/") + n,
             [=] { return CharsetToText(*sjis, CharsetChoice::ShiftJIS); }, sjis->size());
        peer(QStringLiteral("ShiftJisDecode/peer/") + n, {"iconv", "-f", "CP932", "-t", "UTF-8"}, sjisFile);
        pair(QStringLiteral("ShiftJisDecode"));
        tool(QStringLiteral("Base32Encode/ours/") + n, [=] { return Base32EncodeText(*text, CharsetChoice::UTF8); },
             bytes);
        peer(QStringLiteral("Base32Encode/peer/") + n, {"basenc", "--base32"}, utf8File);
        pair(QStringLiteral("Base32Encode"));

        // A match near the end of the subject.
        auto subject = std::make_shared<QString>(*text + QStringLiteral("\nerror at 2026-12-12 09:00:00\n"));
        // grep reads the same subject as ours from this file.
        const QString subjectFile = writeFile(QStringLiteral("subject-") + n, subject->toUtf8());
        const QString pattern = QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}");
        tool(QStringLiteral("FindFirstMatch/ours/") + n, [=] { return FindFirstMatch(pattern, *subject); }, bytes);
        // -o with -m1 makes grep print only the first match and stop, like FindFirstMatch.
        peer(QStringLiteral("FindFirstMatch/peer/") + n, {"grep", "-P", "-o", "-m1", pattern}, subjectFile);
        pair(QStringLiteral("FindFirstMatch"));
        // A ten-digit number is appended at the end, so the search runs through the whole text
        // before it finds it.
        auto timeText = std::make_shared<QString>(*text + QStringLiteral(" 1700000000"));
        tool(QStringLiteral("FindUnixTime/ours/") + n, [=] { return FindUnixTime(*timeText); }, bytes);
    }

    // Runs only once, outside the size loop, since it builds its own 64 MiB input.
    registerJapaneseStreams();

    // No iteration count is set, so the benchmark library picks one.
    add(QStringLiteral("MakeQRCode/largest"), [](benchmark::State &state) {
        const QString text = QString(983, QChar(0x3042)); // あ x 983: version 40 in UTF-8 byte mode
        for (auto _ : state)
            benchmark::DoNotOptimize(MakeQRCode(text));
    });
    add(QStringLiteral("GeneratePassword/256"), [](benchmark::State &state) {
        PasswordOptions options;
        options.kigou = true;
        // One SystemRandom is made outside the loop, so the timed part is only the generation of a
        // 256-character password.
        SystemRandom r;
        for (auto _ : state)
            benchmark::DoNotOptimize(GeneratePassword(options, 256, r));
    })->Unit(benchmark::kMicrosecond);
}

