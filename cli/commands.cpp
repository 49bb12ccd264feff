// The commands of benri-cli, on the same libraries as the window. The
// launcher has parsed the command line; each command runs on its structure.
#include "codecs.h"
#include "io.h"
#include "options.h"

#include "charset/charset.h"
#include "charset/utf8.h"
#include "messages/messages.h"
#include "password/password.h"
#include "qrcode/qrcode.h"
#include "regex/regex.h"
#include "safefile/safefile.h"
#include "toolerror.h"
#include "unixtime/unixtime.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <cstdio>
#include <limits>
#include <unistd.h>

using namespace benri;
using namespace benri::cli;

namespace {

void writeOut(const QByteArray &bytes)
{
    WriteOut(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// Text as the tools take it, from UTF-8 that has been checked: a leading
// byte-order mark stays, as every other character does.
QString textOf(QByteArrayView utf8)
{
    return CharsetToText(utf8.toByteArray(), CharsetChoice::UTF8);
}

// The whole of an input, which must be UTF-8.
QString readText(Input &input)
{
    QByteArray bytes;
    input.ReadAll(bytes);
    const Utf8Check check = CheckUtf8(bytes.constData(), std::size_t(bytes.size()));
    if (check.valid != std::size_t(bytes.size()))
        throw Failure{input.Name() + ": "
                      + InvalidUtf8Message(check.valid, static_cast<unsigned char>(bytes[qsizetype(check.valid)]))};
    return CharsetToText(bytes, CharsetChoice::UTF8); // the bytes go once the text is made

}

int run(const PasswordCommand &c)
{
    PasswordOptions options; // the window's check boxes as they start
    if (c.upper || c.lower || c.digits || c.symbols) {
        options.upper = c.upper;
        options.lower = c.lower;
        options.numbre = c.digits;
        options.kigou = c.symbols;
    }
    options.except = c.excludeSimilar;
    SystemRandom random;
    QByteArray out;
    for (std::int64_t i = 0; i < c.count; ++i) {
        out += GeneratePassword(options, c.length, random).toUtf8() + '\n';
        if (std::size_t(out.size()) >= kReadSize) {
            writeOut(out);
            out.clear();
        }
    }
    writeOut(out);
    return 0;
}

// The codecs run in the launcher itself; this is for a caller of the
// library that hands it one all the same.
int run(const CodecCommand &c)
{
    Input input(c.input.path);
    Convert(c, input, WriteOut);
    return 0;
}

int run(const MimeCommand &c)
{
    Input input(c.input.path);
    ConvertMime(c, input, WriteOut);
    return 0;
}

int run(const RegexCommand &c)
{
    const Matcher matcher(textOf(QByteArrayView(c.pattern.data(), qsizetype(c.pattern.size()))));
    Input input(c.input.path);
    const QString subject = readText(input);
    QByteArray out;
    const qsizetype found = matcher.ForEachMatch(
        subject, c.all ? std::numeric_limits<qsizetype>::max() : 1, [&](const Match &m) {
            out += m.text.toUtf8() + '\n';
            if (c.groups) {
                for (qsizetype g = 0; g < m.groups.size(); ++g) {
                    out += QByteArray::number(g + 1);
                    if (m.groups.at(g))
                        out += '\t' + m.groups.at(g)->toUtf8();
                    out += '\n';
                }
            }
            if (std::size_t(out.size()) >= kReadSize) {
                writeOut(out);
                out.clear();
            }
        });
    if (found == 0) {
        writeOut("NOT MATCH\n");
        return 1;
    }
    writeOut(out);
    return 0;
}

int run(const UnixtimeCommand &c)
{
    QString text;
    if (c.text) {
        text = textOf(QByteArrayView(c.text->data(), qsizetype(c.text->size())));
    } else {
        Input input{std::string()};
        text = readText(input);
    }
    const std::optional<QString> shown = ConvertUnixTimeChecked(text);
    if (!shown)
        throw Failure{Tr("no ten-digit number in the text")};
    writeOut(shown->toUtf8());
    return 0;
}

// The symbol in the terminal, two rows of modules to a line, light modules
// drawn (for the usual dark background) with a quiet zone around.
QByteArray terminalBlocks(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    auto dark = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    // The module's size from the top-left finder pattern: seven modules wide.
    int top = -1;
    int left = 0;
    for (int y = 0; y < image.height() && top < 0; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (dark(x, y)) {
                top = y;
                left = x;
                break;
            }
        }
    }
    if (top < 0)
        return {};
    int run = 0;
    while (left + run < image.width() && dark(left + run, top))
        ++run;
    const int module = std::max(1, run / 7);
    const int columns = (image.width() - left) / module;
    const int rows = (image.height() - top) / module;
    constexpr int kQuiet = 2;
    auto isDark = [&](int column, int row) {
        column -= kQuiet;
        row -= kQuiet;
        if (column < 0 || row < 0 || column >= columns || row >= rows)
            return false;
        return dark(left + column * module + module / 2, top + row * module + module / 2);
    };
    QByteArray out;
    for (int row = 0; row < rows + 2 * kQuiet; row += 2) {
        for (int column = 0; column < columns + 2 * kQuiet; ++column) {
            const bool upper = !isDark(column, row);
            const bool lower = !isDark(column, row + 1);
            out += upper && lower ? "\u2588" : upper ? "\u2580" : lower ? "\u2584" : " ";
        }
        out += '\n';
    }
    return out;
}

void save(const std::string &path, const QByteArray &bytes)
{
    const std::string why = SaveFile(path, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!why.empty())
        throw Failure{path + ": " + why};
}

bool endsWith(const std::string &text, std::string_view tail)
{
    if (text.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char a = text[text.size() - tail.size() + i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (a != tail[i])
            return false;
    }
    return true;
}

int run(const QrCommand &c)
{
    const QString text = textOf(QByteArrayView(c.text.data(), qsizetype(c.text.size())));
    if (endsWith(c.output, ".svg")) {
        save(c.output, MakeQRCodeSvg(text));
        return 0;
    }
    const QRCodeResult result = MakeQRCode(text);
    if (result.picture.isNull())
        throw ToolError(QRErrorMessage(result));
    if (c.output.empty() && isatty(STDOUT_FILENO)) {
        writeOut(terminalBlocks(result.picture));
        return 0;
    }
    const QImage picture = c.scale > 0 ? ScaleQRCode(result.picture, c.scale) : EnlargeForExport(result.picture);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        throw Failure{Tr("the PNG picture could not be made")};
    if (c.output.empty()) // a PNG down the pipe
        writeOut(png);
    else
        save(c.output, png);
    return 0;
}

struct Runner
{
    int operator()(const Print &p) const
    {
        WriteOut(p.text);
        return 0;
    }
    template <typename T>
    int operator()(const T &command) const
    {
        return run(command);
    }
};

QtMessageHandler g_toolkitMessages = nullptr;

// The toolkit notes on standard error that it reads a locale that is not
// UTF-8 (the C locale) as UTF-8. benri-cli reads and writes its bytes
// itself, so that note is not for its user; every other message goes on.
void withoutLocaleNote(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Detected locale \"")))
        return;
    if (g_toolkitMessages)
        g_toolkitMessages(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int benri_cli_run(const Command *command)
{
    PrepareForStreaming();
    SpeakUserLanguage(nullptr); // in the catalogues the launcher found
    int argc = 1;
    char name[] = "benri-cli";
    char *argv[] = {name, nullptr};
    g_toolkitMessages = qInstallMessageHandler(withoutLocaleNote);
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(g_toolkitMessages);
    return RunReported([command] {
        try {
            return std::visit(Runner{}, *command);
        } catch (const ToolError &error) { // a tool's own message, as it stands
            throw Failure{error.message().toStdString()};
        }
    });
}
