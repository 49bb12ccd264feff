// Tool throughput beside the command-line peers.
#include "common.h"

#include "base32/base32.h"
#include "charset/charset.h"
#include "codec/codec.h"
#include "password/password.h"
#include "qrcode/qrcode.h"
#include "regex/regex.h"
#include "unixtime/unixtime.h"

#include <memory>

using namespace benri;

void registerTools()
{
    for (const qsizetype size : {1 * MiB, 16 * MiB}) {
        const QString n = sizeName(size);
        auto text = std::make_shared<QString>(pastedJson(size));
        auto utf8 = std::make_shared<QByteArray>(text->toUtf8());
        auto base64 = std::make_shared<QString>(EncodeBase64(*utf8, 76));
        auto percent = std::make_shared<QString>(EncodeURLComponent(*utf8));
        auto sjis = std::make_shared<QByteArray>(TextToCharset(*text, CharsetChoice::ShiftJIS));
        const QString utf8File = writeFile(QStringLiteral("utf8-") + n, *utf8);
        const QString base64File = writeFile(QStringLiteral("base64-") + n, base64->toLatin1());
        const QString sjisFile = writeFile(QStringLiteral("sjis-") + n, *sjis);
        const qint64 bytes = utf8->size();

        auto tool = [&](const QString &name, auto body, qint64 processed) {
            add(name, [body, processed](benchmark::State &state) {
                for (auto _ : state)
                    benchmark::DoNotOptimize(body());
                state.SetBytesProcessed(state.iterations() * processed);
            });
        };
        auto peer = [&](const QString &name, const QStringList &command, const QString &file) {
            add(name, [command, file](benchmark::State &state) { runPeer(state, command, file); });
        };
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
        tool(QStringLiteral("PercentEncode/ours/") + n, [=] { return UriEncodeText(*text, CharsetChoice::UTF8); },
             bytes);
        tool(QStringLiteral("PercentDecode/ours/") + n, [=] { return UriDecodeText(*percent, CharsetChoice::UTF8); },
             bytes);
        tool(QStringLiteral("ShiftJisEncode/ours/") + n,
             [=] { return TextToCharset(*text, CharsetChoice::ShiftJIS); }, bytes);
        peer(QStringLiteral("ShiftJisEncode/peer/") + n, {"iconv", "-f", "UTF-8", "-t", "CP932"}, utf8File);
        pair(QStringLiteral("ShiftJisEncode"));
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
        const QString subjectFile = writeFile(QStringLiteral("subject-") + n, subject->toUtf8());
        const QString pattern = QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}");
        tool(QStringLiteral("FindFirstMatch/ours/") + n, [=] { return FindFirstMatch(pattern, *subject); }, bytes);
        peer(QStringLiteral("FindFirstMatch/peer/") + n, {"grep", "-P", "-o", "-m1", pattern}, subjectFile);
        pair(QStringLiteral("FindFirstMatch"));
        auto timeText = std::make_shared<QString>(*text + QStringLiteral(" 1700000000"));
        tool(QStringLiteral("FindUnixTime/ours/") + n, [=] { return FindUnixTime(*timeText); }, bytes);
    }

    add(QStringLiteral("MakeQRCode/largest"), [](benchmark::State &state) {
        const QString text = QString(983, QChar(0x3042)); // あ x 983: version 40 in UTF-8 byte mode
        for (auto _ : state)
            benchmark::DoNotOptimize(MakeQRCode(text));
    });
    add(QStringLiteral("GeneratePassword/256"), [](benchmark::State &state) {
        PasswordOptions options;
        options.kigou = true;
        SystemRandom r;
        for (auto _ : state)
            benchmark::DoNotOptimize(GeneratePassword(options, 256, r));
    })->Unit(benchmark::kMicrosecond);
}

