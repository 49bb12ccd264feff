#include "textdecoder.h"

#include <QSysInfo>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <string>
#include <utility>

namespace benri {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCsi = 0x9B;
constexpr unsigned char kStx = 0x02;

// The C library's converter names for the right halves of ISO 8859, by the
// final byte of their designation.
const char *iso8859Half(char final)
{
    switch (final) {
    case 'A': return "ISO-8859-1";
    case 'B': return "ISO-8859-2";
    case 'C': return "ISO-8859-3";
    case 'D': return "ISO-8859-4";
    case 'F': return "ISO-8859-7";
    case 'G': return "ISO-8859-6";
    case 'H': return "ISO-8859-8";
    case 'L': return "ISO-8859-5";
    case 'M': return "ISO-8859-9";
    case 'T': return "TIS-620";
    case 'V': return "ISO-8859-10";
    case 'Y': return "ISO-8859-13";
    case '_': return "ISO-8859-14";
    case 'b': return "ISO-8859-15";
    case 'f': return "ISO-8859-16";
    default: return nullptr;
    }
}

// The converter for a named extended segment ("big5-0", "iso8859-14"), or
// empty when the name is none the C library would know.
std::string segmentConverter(std::string name)
{
    for (char &c : name)
        c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (name.size() > 2 && name.compare(name.size() - 2, 2, "-0") == 0)
        name.resize(name.size() - 2);
    if (name.rfind("ISO8859-", 0) == 0)
        name = "ISO-" + name.substr(3);
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return {};
    return name;
}

} // namespace

struct TextDecoder::CompoundText
{
    enum class Kind { Set94, Set96, Set94x94 };
    struct Designation
    {
        Kind kind;
        char final;
    };

    // G0 is read from the left half (GL) and G1 from the right (GR).
    Designation g[2] = {{Kind::Set94, 'B'}, {Kind::Set96, 'A'}};
    QByteArray escape;   // an escape sequence being read, from its ESC
    bool controlSequence = false; // a CSI sequence (a direction mark) being left out
    unsigned char lead = 0; // the first byte of a double-byte character
    bool utf8Segment = false;
    Utf8Decoder utf8;
    qsizetype segmentLeft = 0; // bytes of an extended segment still to come
    QByteArray segment;        // its encoding's name, STX, its text
    std::map<std::string, iconv_t> converters;

    CompoundText() = default;
    CompoundText(const CompoundText &) = delete;
    CompoundText &operator=(const CompoundText &) = delete;
    ~CompoundText()
    {
        for (const auto &[name, cd] : converters)
            if (cd != iconv_t(-1))
                iconv_close(cd);
    }

    void feed(const unsigned char *p, const unsigned char *end, QString &out);
    void finish(QString &out);

private:
    void byte(unsigned char b, QString &out);
    void endEscape(QString &out);
    void graphic(unsigned char b, QString &out);
    void single(const Designation &set, unsigned char b, QString &out);
    void dropLead(QString &out);
    void endSegment(QString &out);
    // Converts `bytes` from `code` to UTF-16 at the end of `out`; a byte that
    // makes no character there becomes U+FFFD.
    void convert(const std::string &code, QByteArrayView bytes, QString &out);
};

void TextDecoder::CompoundText::feed(const unsigned char *p, const unsigned char *end, QString &out)
{
    while (p < end) {
        if (utf8Segment && escape.isEmpty() && segmentLeft == 0) {
            // UTF-8 up to the next escape, whole.
            const unsigned char *run = p;
            while (run < end && *run != kEsc)
                ++run;
            utf8.feed(QByteArrayView(p, run - p), out);
            p = run;
            if (p == end)
                break;
        }
        byte(*p++, out);
    }
}

void TextDecoder::CompoundText::byte(unsigned char b, QString &out)
{
    if (segmentLeft > 0) {
        segment.append(char(b));
        if (--segmentLeft == 0)
            endSegment(out);
        return;
    }
    if (!escape.isEmpty()) {
        // ESC, intermediates (0x20-0x2F), a final byte (0x30-0x7E); an
        // extended segment's escape (ESC % / F) has its length after it.
        const bool lengthComing = escape.startsWith("\x1b%/") && escape.size() < 6;
        if (lengthComing || (b >= 0x20 && b <= 0x2F && escape.size() < 8)) {
            escape.append(char(b));
            if (escape.size() == 6 && escape.startsWith("\x1b%/"))
                endEscape(out);
            return;
        }
        if (b >= 0x30 && b <= 0x7E) {
            escape.append(char(b));
            endEscape(out);
            return;
        }
        escape.clear(); // not an escape after all: the byte is read on its own
        out.append(QChar(kReplacement));
    }
    if (controlSequence) {
        if (b >= 0x20 && b <= 0x3F)
            return;
        controlSequence = false;
        if (b >= 0x40 && b <= 0x7E)
            return;
    }
    if (b == kEsc) {
        dropLead(out);
        escape = QByteArray(1, char(b));
        return;
    }
    if (utf8Segment) {
        const char one = char(b);
        utf8.feed(QByteArrayView(&one, 1), out);
        return;
    }
    if (b == kCsi) {
        dropLead(out);
        controlSequence = true;
        return;
    }
    if (b < 0x20 || b == 0x7F) {
        dropLead(out);
        out.append(QChar(char16_t(b))); // tab, newline and the rest of the controls as they are
        return;
    }
    if (b >= 0x80 && b < 0xA0) {
        dropLead(out);
        out.append(QChar(kReplacement));
        return;
    }
    if (b == 0x20) {
        dropLead(out);
        out.append(u' ');
        return;
    }
    graphic(b, out);
}

void TextDecoder::CompoundText::endEscape(QString &out)
{
    const QByteArray e = std::exchange(escape, QByteArray());
    if (utf8Segment) {
        // Whatever escape comes, the UTF-8 segment ends there.
        utf8.finish(out);
        utf8Segment = false;
        if (e == "\x1b%@")
            return;
    }
    const char final = e.back();
    if (e.size() == 3 && e[1] == '(') {
        g[0] = {Kind::Set94, final};
    } else if (e.size() == 3 && e[1] == ')') {
        g[1] = {Kind::Set94, final};
    } else if (e.size() == 3 && e[1] == '-') {
        g[1] = {Kind::Set96, final};
    } else if (e.size() == 3 && e[1] == '$') {
        g[0] = {Kind::Set94x94, final}; // the old short form, for G0
    } else if (e.size() == 4 && e[1] == '$' && e[2] == '(') {
        g[0] = {Kind::Set94x94, final};
    } else if (e.size() == 4 && e[1] == '$' && e[2] == ')') {
        g[1] = {Kind::Set94x94, final};
    } else if (e == "\x1b%G") {
        utf8Segment = true;
    } else if (e.size() == 6 && e.startsWith("\x1b%/")) {
        segmentLeft = (qsizetype(uchar(e[4]) & 0x7F) << 7) | (uchar(e[5]) & 0x7F);
        segment.clear();
    }
    // Any other escape is left out.
}

void TextDecoder::CompoundText::dropLead(QString &out)
{
    if (lead) {
        lead = 0;
        out.append(QChar(kReplacement));
    }
}

void TextDecoder::CompoundText::graphic(unsigned char b, QString &out)
{
    const Designation &set = g[b >= 0x80];
    const unsigned char c = b & 0x7F;
    if (set.kind == Kind::Set96) {
        dropLead(out);
        if (set.final == 'A') {
            out.append(QChar(char16_t(b | 0x80))); // Latin-1, the starting right half
        } else if (const char *code = iso8859Half(set.final)) {
            const char high = char(b | 0x80);
            convert(code, QByteArrayView(&high, 1), out);
        } else {
            out.append(QChar(kReplacement));
        }
        return;
    }
    if (c == 0x20 || c == 0x7F) { // 0xA0 and 0xFF: no character of a 94-set
        dropLead(out);
        out.append(QChar(kReplacement));
        return;
    }
    if (set.kind == Kind::Set94) {
        dropLead(out);
        single(set, c, out);
        return;
    }
    if (!lead) {
        lead = b;
        return;
    }
    if ((lead & 0x80) != (b & 0x80)) {
        // The two bytes of a character come from one half.
        dropLead(out);
        lead = b;
        return;
    }
    const char first = char(lead | 0x80);
    const char second = char(b | 0x80);
    lead = 0;
    switch (set.final) {
    case '@':
    case 'B': {
        const char bytes[] = {first, second};
        convert("EUC-JP", QByteArrayView(bytes, 2), out);
        break;
    }
    case 'D': {
        const char bytes[] = {char(0x8F), first, second};
        convert("EUC-JP", QByteArrayView(bytes, 3), out);
        break;
    }
    case 'A': {
        const char bytes[] = {first, second};
        convert("EUC-CN", QByteArrayView(bytes, 2), out);
        break;
    }
    case 'C': {
        const char bytes[] = {first, second};
        convert("EUC-KR", QByteArrayView(bytes, 2), out);
        break;
    }
    default:
        out.append(QChar(kReplacement));
    }
}

void TextDecoder::CompoundText::single(const Designation &set, unsigned char c, QString &out)
{
    switch (set.final) {
    case 'B': // ASCII
        out.append(QChar(char16_t(c)));
        break;
    case 'J': // JIS X 0201 Roman: ASCII but for the yen sign and the overline
        out.append(c == 0x5C ? QChar(0xA5) : c == 0x7E ? QChar(0x203E) : QChar(char16_t(c)));
        break;
    case 'I': // JIS X 0201 katakana, the half-width forms
        out.append(c <= 0x5F ? QChar(0xFF61 + c - 0x21) : QChar(kReplacement));
        break;
    default:
        out.append(QChar(kReplacement));
    }
}

void TextDecoder::CompoundText::endSegment(QString &out)
{
    const QByteArray whole = std::exchange(segment, QByteArray());
    const qsizetype stx = whole.indexOf(char(kStx));
    if (stx < 0) {
        out.append(QChar(kReplacement));
        return;
    }
    const std::string name = segmentConverter(whole.left(stx).toStdString());
    const QByteArrayView text = QByteArrayView(whole).sliced(stx + 1);
    if (name == "ISO10646-1") { // UTF-8, as X11 programs write it
        Utf8Decoder decoder;
        decoder.feed(text, out);
        decoder.finish(out);
    } else if (name.empty()) {
        out.append(QChar(kReplacement));
    } else {
        convert(name, text, out);
    }
}

void TextDecoder::CompoundText::convert(const std::string &code, QByteArrayView bytes, QString &out)
{
    auto found = converters.find(code);
    if (found == converters.end()) {
        const char *utf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
        found = converters.emplace(code, iconv_open(utf16, code.c_str())).first;
    }
    const iconv_t cd = found->second;
    if (cd == iconv_t(-1)) {
        out.append(QChar(kReplacement));
        return;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    while (inLeft > 0) {
        char16_t units[64];
        char *o = reinterpret_cast<char *>(units);
        size_t outLeft = sizeof units;
        const size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(QStringView(units, (reinterpret_cast<char16_t *>(o) - units)));
        if (done == size_t(-1) && errno != E2BIG) {
            // A byte that makes no character: left out, with U+FFFD.
            out.append(QChar(kReplacement));
            if (errno == EINVAL)
                break; // cut short at the end
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

void TextDecoder::CompoundText::finish(QString &out)
{
    dropLead(out);
    if (!escape.isEmpty() || segmentLeft > 0 || controlSequence)
        out.append(QChar(kReplacement));
    if (utf8Segment)
        utf8.finish(out);
    g[0] = {Kind::Set94, 'B'};
    g[1] = {Kind::Set96, 'A'};
    escape.clear();
    controlSequence = false;
    utf8Segment = false;
    segmentLeft = 0;
    segment.clear();
}

TextDecoder::TextDecoder(Encoding encoding)
    : m_encoding(encoding)
{
    if (encoding == Encoding::CompoundText)
        m_compound = std::make_unique<CompoundText>();
}

TextDecoder::~TextDecoder() = default;

void TextDecoder::feed(QByteArrayView bytes, QString &out)
{
    switch (m_encoding) {
    case Encoding::Utf8:
        m_utf8.feed(bytes, out);
        break;
    case Encoding::Latin1:
        out.append(QLatin1String(bytes.data(), bytes.size()));
        break;
    case Encoding::CompoundText: {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
        m_compound->feed(p, p + bytes.size(), out);
        break;
    }
    }
}

void TextDecoder::finish(QString &out)
{
    if (m_encoding == Encoding::Utf8)
        m_utf8.finish(out);
    else if (m_compound)
        m_compound->finish(out);
}

} // namespace benri
