// The six tools on the command line, on the same libraries as the window.
#include "charset/charset.h"
#include "password/password.h"
#include "qrcode/qrcode.h"
#include "regex/regex.h"
#include "stream/stream.h"
#include "toolerror.h"
#include "unixtime/unixtime.h"

#include <QBuffer>
#include <QFile>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <cerrno>
#include <limits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace benri;

namespace {

constexpr int kFailed = 2;        // usage errors and every other fault
constexpr qsizetype kReadSize = 256 * 1024; // a read's most; memory stays a few times this
constexpr int kDefaultPasswordLength = 63; // as the window's slider starts

// The reader of our output went away (a pipe closed by `head`): stop quietly.
struct OutputClosed
{
};

// A fault the user must hear of; the message names it.
struct Failure
{
    QString message;
};

void writeAll(const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EPIPE)
                throw OutputClosed{};
            throw Failure{QStringLiteral("standard output: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))};
        }
        data += written;
        size -= written;
    }
}

void writeAll(const QByteArray &bytes)
{
    writeAll(bytes.constData(), bytes.size());
}

// The input: the file named, or standard input when none (or "-") is.
class Input
{
public:
    explicit Input(const QString &path)
        : m_name(path.isEmpty() || path == QLatin1String("-") ? QStringLiteral("standard input") : path)
    {
        if (path.isEmpty() || path == QLatin1String("-"))
            return;
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            fail(errno);
        struct stat info;
        if (::fstat(m_fd, &info) == 0 && S_ISDIR(info.st_mode))
            fail(EISDIR);
    }
    ~Input()
    {
        if (m_fd != STDIN_FILENO)
            ::close(m_fd);
    }
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    // Up to `size` bytes; empty at the end.
    QByteArray read(qsizetype size = kReadSize)
    {
        QByteArray buffer(size, Qt::Uninitialized);
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer.data(), size_t(size));
            if (got >= 0) {
                buffer.truncate(got);
                return buffer;
            }
            if (errno != EINTR)
                fail(errno);
        }
    }
    QByteArray readAll()
    {
        QByteArray all;
        for (QByteArray piece = read(); !piece.isEmpty(); piece = read())
            all += piece;
        return all;
    }

private:
    [[noreturn]] void fail(int error) const
    {
        throw Failure{QStringLiteral("%1: %2").arg(m_name, QString::fromLocal8Bit(std::strerror(error)))};
    }

    QString m_name;
    int m_fd = STDIN_FILENO;
};

// Runs the input through the stages and out, a piece at a time; at the end
// each stage is finished after taking what the one before it left.
void pipeAll(Input &input, const std::vector<std::unique_ptr<ByteStream>> &stages)
{
    for (;;) {
        QByteArray piece = input.read();
        const bool done = piece.isEmpty();
        for (const auto &stage : stages) {
            if (!stage)
                continue; // nothing to do in this direction
            QByteArray next;
            stage->Feed(piece, next);
            if (done)
                stage->Finish(next);
            piece = std::move(next);
        }
        writeAll(piece);
        if (done)
            return;
    }
}

CharsetChoice charsetOption(const QCommandLineParser &parser)
{
    const QString name = parser.value(QStringLiteral("charset")).toLower();
    if (name == QLatin1String("utf8") || name == QLatin1String("utf-8"))
        return CharsetChoice::UTF8;
    if (name == QLatin1String("sjis") || name == QLatin1String("shift_jis") || name == QLatin1String("shiftjis"))
        return CharsetChoice::ShiftJIS;
    throw Failure{QStringLiteral("--charset: \"%1\" is not utf8 or sjis").arg(parser.value(QStringLiteral("charset")))};
}

// The step between the text's UTF-8 and the chosen character set; none for
// UTF-8, whose bytes pass as they are.
std::unique_ptr<ByteStream> charsetStage(CharsetChoice charset, bool encoding)
{
    if (charset == CharsetChoice::UTF8)
        return nullptr;
    return encoding ? MakeTextToCharset(charset) : MakeCharsetToText(charset);
}

const QCommandLineOption kCharset(QStringLiteral("charset"), QStringLiteral("Character set of the text: utf8 or sjis."),
                                  QStringLiteral("utf8|sjis"), QStringLiteral("utf8"));
const QCommandLineOption kDecode({QStringLiteral("d"), QStringLiteral("decode")}, QStringLiteral("Decode."));
const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));

// Every command's help: what it does, its usage, and its options.
struct Command
{
    const char *name;
    const char *usage;
    const char *summary;
    QList<QCommandLineOption> options;
    int (*run)(const QCommandLineParser &);
};

QString helpOf(const Command &command)
{
    QString text = QStringLiteral("Usage: benri-cli %1 %2\n%3\n\nOptions:\n")
                       .arg(QLatin1String(command.name), QLatin1String(command.usage), QLatin1String(command.summary));
    for (const QCommandLineOption &option : command.options) {
        QStringList names;
        for (const QString &name : option.names())
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString left = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            left += QLatin1Char(' ') + option.valueName();
        text += QStringLiteral("  %1  %2\n").arg(left, -26).arg(option.description());
    }
    return text;
}

// ---- the commands ------------------------------------------------------------

int runPassword(const QCommandLineParser &p)
{
    bool ok = true;
    const int length = p.isSet(QStringLiteral("length")) ? p.value(QStringLiteral("length")).toInt(&ok)
                                                         : kDefaultPasswordLength;
    if (!ok || length < 8 || length > 256)
        throw Failure{QStringLiteral("--length: give a number from 8 to 256")};
    const int count = p.isSet(QStringLiteral("count")) ? p.value(QStringLiteral("count")).toInt(&ok) : 1;
    if (!ok || count < 1)
        throw Failure{QStringLiteral("--count: give a number from 1 on")};
    PasswordOptions options; // the window's check boxes as they start
    const bool chosen = p.isSet(QStringLiteral("upper")) || p.isSet(QStringLiteral("lower"))
        || p.isSet(QStringLiteral("digits")) || p.isSet(QStringLiteral("symbols"));
    if (chosen) {
        options.upper = p.isSet(QStringLiteral("upper"));
        options.lower = p.isSet(QStringLiteral("lower"));
        options.numbre = p.isSet(QStringLiteral("digits"));
        options.kigou = p.isSet(QStringLiteral("symbols"));
    }
    options.except = p.isSet(QStringLiteral("exclude-similar"));
    SystemRandom random;
    for (int i = 0; i < count; ++i)
        writeAll(GeneratePassword(options, length, random).toUtf8() + '\n');
    return 0;
}

// A codec over FILE or standard input: the text's character set is made
// before encoding, and read after decoding.
int runCodec(const QCommandLineParser &p, std::unique_ptr<ByteStream> codec, bool decoding)
{
    const CharsetChoice charset = charsetOption(p);
    Input input(p.positionalArguments().value(0));
    std::vector<std::unique_ptr<ByteStream>> stages;
    if (decoding) {
        stages.push_back(std::move(codec));
        stages.push_back(charsetStage(charset, false));
    } else {
        stages.push_back(charsetStage(charset, true));
        stages.push_back(std::move(codec));
    }
    pipeAll(input, stages);
    return 0;
}

int runBase64(const QCommandLineParser &p)
{
    bool ok = true;
    const int columns = p.isSet(QStringLiteral("wrap")) ? p.value(QStringLiteral("wrap")).toInt(&ok) : 76;
    if (!ok || columns < 0)
        throw Failure{QStringLiteral("--wrap: give a number of columns, 0 for one line")};
    return runCodec(p, p.isSet(kDecode) ? MakeBase64Decoder() : MakeBase64Encoder(columns), p.isSet(kDecode));
}

int runUri(const QCommandLineParser &p)
{
    return runCodec(p, p.isSet(kDecode) ? MakeUriDecoder() : MakeUriEncoder(), p.isSet(kDecode));
}

int runBase32(const QCommandLineParser &p)
{
    return runCodec(p, MakeBase32Encoder(), false);
}

int runRegex(const QCommandLineParser &p)
{
    const QStringList args = p.positionalArguments();
    if (args.isEmpty())
        throw Failure{QStringLiteral("give a PATTERN")};
    const Matcher matcher(args.at(0));
    Input input(args.value(1));
    const QString subject = CharsetToText(input.readAll(), CharsetChoice::UTF8);
    const QList<Match> matches =
        matcher.Matches(subject, p.isSet(QStringLiteral("all")) ? std::numeric_limits<qsizetype>::max() : 1);
    if (matches.isEmpty()) {
        writeAll("NOT MATCH\n");
        return 1;
    }
    QByteArray out;
    for (const Match &m : matches) {
        out += m.text.toUtf8() + '\n';
        if (p.isSet(QStringLiteral("groups"))) {
            for (qsizetype g = 0; g < m.groups.size(); ++g) {
                out += QByteArray::number(g + 1);
                if (m.groups.at(g))
                    out += '\t' + m.groups.at(g)->toUtf8();
                out += '\n';
            }
        }
        if (out.size() >= kReadSize) {
            writeAll(out);
            out.clear();
        }
    }
    writeAll(out);
    return 0;
}

int runUnixtime(const QCommandLineParser &p)
{
    QString text = p.positionalArguments().join(QLatin1Char(' '));
    if (p.positionalArguments().isEmpty()) {
        Input input{QString()};
        text = CharsetToText(input.readAll(), CharsetChoice::UTF8);
    }
    const std::optional<QString> shown = ConvertUnixTime(text);
    if (!shown)
        throw Failure{QStringLiteral("no ten-digit number in the text")};
    writeAll(shown->toUtf8());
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

int runQr(const QCommandLineParser &p)
{
    const QStringList args = p.positionalArguments();
    if (args.isEmpty())
        throw Failure{QStringLiteral("give the TEXT to encode")};
    const QString text = args.join(QLatin1Char(' '));
    bool ok = true;
    const int scale = p.isSet(QStringLiteral("scale")) ? p.value(QStringLiteral("scale")).toInt(&ok) : 0;
    if (!ok || scale < 0 || scale > 100)
        throw Failure{QStringLiteral("--scale: give a whole factor from 1 to 100")};
    const QString file = p.value(QStringLiteral("output"));
    if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        const QByteArray svg = MakeQRCodeSvg(text);
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(svg) != svg.size() || !out.commit())
            throw Failure{QStringLiteral("%1: %2").arg(file, out.errorString())};
        return 0;
    }
    const QRCodeResult result = MakeQRCode(text);
    if (result.picture.isNull())
        throw Failure{QRErrorMessage(result)};
    if (file.isEmpty() && isatty(STDOUT_FILENO)) {
        writeAll(terminalBlocks(result.picture));
        return 0;
    }
    const QImage picture = scale > 0 ? result.picture.scaled(result.picture.size() * scale, Qt::IgnoreAspectRatio,
                                                              Qt::FastTransformation)
                                     : EnlargeForExport(result.picture);
    if (file.isEmpty()) { // a PNG down the pipe
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        writeAll(buffer.data());
        return 0;
    }
    if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        throw Failure{QStringLiteral("--output: the file's name must end in .png or .svg")};
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw Failure{QStringLiteral("%1: %2").arg(file, out.errorString())};
    QImageWriter writer(&out, "PNG");
    if (!writer.write(picture) || !out.commit())
        throw Failure{QStringLiteral("%1: %2").arg(file, out.errorString())};
    return 0;
}

const QList<Command> &commands()
{
    static const QList<Command> all = {
        {"password", "[options]", "Generate passwords from the window's character pools.",
         {{{QStringLiteral("l"), QStringLiteral("length")}, QStringLiteral("Characters in each password, 8 to 256 (63)."), QStringLiteral("LENGTH")},
          {QStringLiteral("upper"), QStringLiteral("Use upper-case letters.")},
          {QStringLiteral("lower"), QStringLiteral("Use lower-case letters.")},
          {QStringLiteral("digits"), QStringLiteral("Use digits.")},
          {QStringLiteral("symbols"), QStringLiteral("Use symbols.")},
          {QStringLiteral("exclude-similar"), QStringLiteral("Leave out characters that look alike (0 O, 1 l I ...).")},
          {{QStringLiteral("n"), QStringLiteral("count")}, QStringLiteral("How many passwords, one a line (1)."), QStringLiteral("COUNT")},
          kHelp},
         runPassword},
        {"base64", "[options] [FILE]", "Base64-encode FILE (or standard input) in lines of 76 columns, or decode it leniently.",
         {kDecode,
          {{QStringLiteral("w"), QStringLiteral("wrap")}, QStringLiteral("Columns a line when encoding, 0 for one line (76)."), QStringLiteral("COLS")},
          kCharset, kHelp},
         runBase64},
        {"uri", "[options] [FILE]", "Percent-encode FILE (or standard input) as a URI component, or decode it.",
         {kDecode, kCharset, kHelp},
         runUri},
        {"base32", "[options] [FILE]", "Base32-encode FILE (or standard input), without padding.",
         {kCharset, kHelp},
         runBase32},
        {"regex", "[options] PATTERN [FILE]",
         "Print the first match of PATTERN in FILE (or standard input), or NOT MATCH.\n"
         "Exit status: 0 for a match, 1 for none, 2 for an error.",
         {{{QStringLiteral("a"), QStringLiteral("all")}, QStringLiteral("Print every match, one a line.")},
          {{QStringLiteral("g"), QStringLiteral("groups")}, QStringLiteral("After each match, print its groups: number, tab, text.")},
          kHelp},
         runRegex},
        {"unixtime", "[TEXT]", "Convert the first ten-digit number in TEXT (or standard input) with date.",
         {kHelp},
         runUnixtime},
        {"qr", "[options] TEXT",
         "Make the QR code of TEXT: a PNG or SVG file, blocks in a terminal, or a PNG down a pipe.",
         {{{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("Write to FILE.png or FILE.svg."), QStringLiteral("FILE")},
          {QStringLiteral("scale"), QStringLiteral("Pixels a module in the PNG (enlarged to 1024 pixels or more)."), QStringLiteral("N")},
          kHelp},
         runQr},
    };
    return all;
}

QString mainHelp()
{
    QString text = QStringLiteral(
        "Usage: benri-cli COMMAND [options] [arguments]\n"
        "The six tools of the benri window on the command line: the same pools, codecs\n"
        "(UTF-8 or the web's Shift_JIS), regular expressions, time conversion and QR codes.\n"
        "Input comes from FILE, or from standard input when none is given; large inputs\n"
        "are streamed.\n\nCommands:\n");
    for (const Command &command : commands())
        text += QStringLiteral("  %1  %2\n").arg(QLatin1String(command.name), -9).arg(QString::fromLatin1(command.summary).section(u'\n', 0, 0));
    text += QStringLiteral(
        "\nOptions:\n"
        "  -h, --help     Show this help; \"benri-cli COMMAND --help\" for a command's.\n"
        "  --version      Show the version.\n"
        "\nExamples:\n"
        "  benri-cli base64 --charset sjis notes.txt\n"
        "  echo 'id=12345 at 1700000000' | benri-cli regex -a '[0-9]+'\n"
        "  benri-cli qr -o site.png https://example.com/\n");
    return text;
}

int run(const QStringList &arguments)
{
    const QString name = arguments.value(1);
    if (name.isEmpty()) {
        std::fputs(mainHelp().toUtf8().constData(), stderr);
        return kFailed;
    }
    if (name == QLatin1String("-h") || name == QLatin1String("--help")) {
        writeAll(mainHelp().toUtf8());
        return 0;
    }
    if (name == QLatin1String("--version")) {
        writeAll("benri-cli " BENRI_VERSION "\n");
        return 0;
    }
    for (const Command &command : commands()) {
        if (name != QLatin1String(command.name))
            continue;
        QCommandLineParser parser;
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
        parser.addOptions(command.options);
        if (!parser.parse(arguments.mid(1))) {
            throw Failure{QStringLiteral("%1: %2\nTry \"benri-cli %1 --help\".")
                              .arg(name, parser.errorText())};
        }
        if (parser.isSet(kHelp)) {
            writeAll(helpOf(command).toUtf8());
            return 0;
        }
        return command.run(parser);
    }
    throw Failure{QStringLiteral("\"%1\" is not a command; \"benri-cli --help\" lists them").arg(name)};
}

} // namespace

extern "C" __attribute__((visibility("default"))) int benri_cli_main(int argc, char **argv)
{
    // A closed pipe is an error from write(), not a signal that kills us.
    std::signal(SIGPIPE, SIG_IGN);
    // The buffers of every piece come from the heap and go back to it,
    // rather than being mapped and unmapped each time.
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("benri-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BENRI_VERSION));
    try {
        return run(QCoreApplication::arguments());
    } catch (const OutputClosed &) {
        return 0;
    } catch (const Failure &failure) {
        std::fprintf(stderr, "benri-cli: %s\n", failure.message.toUtf8().constData());
    } catch (const ToolError &error) {
        std::fprintf(stderr, "benri-cli: %s\n", error.message().toUtf8().constData());
    } catch (const std::bad_alloc &) {
        std::fputs("benri-cli: out of memory\n", stderr);
    }
    return kFailed;
}
