#include "charset.h"

#include "toolerror.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <vector>

namespace benri {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Shift_JIS double-byte codes are numbered by "pointer": 188 trail bytes
// (0x40-0x7E, 0x80-0xFC) for each lead byte (0x81-0x9F, 0xE0-0xFC).
constexpr int kTrailsPerLead = 188;
constexpr int kPointerCount = 60 * kTrailsPerLead; // 11280

constexpr bool isLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool isTrail(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

constexpr int pointerOf(unsigned lead, unsigned trail)
{
    const unsigned leadOffset = lead < 0xA0 ? 0x81 : 0xC1;
    const unsigned trailOffset = trail < 0x7F ? 0x40 : 0x41;
    return int((lead - leadOffset) * kTrailsPerLead + trail - trailOffset);
}

constexpr std::array<unsigned char, 2> bytesOf(int pointer)
{
    const int lead = pointer / kTrailsPerLead;
    const int trail = pointer % kTrailsPerLead;
    return {static_cast<unsigned char>(lead + (lead < 0x1F ? 0x81 : 0xC1)),
            static_cast<unsigned char>(trail + (trail < 0x3F ? 0x40 : 0x41))};
}

// Pointers 8272-8835 (0xED40-0xEEFC) repeat characters that the IBM rows
// hold too; the encoder writes the IBM codes, as browsers and Windows do.
constexpr bool isNecSelectedIbm(int pointer) { return pointer >= 8272 && pointer <= 8835; }

struct Tables
{
    std::array<char16_t, kPointerCount> decode{}; // 0 where unmapped
    std::vector<quint16> encode;                  // BMP code point -> bytes, 0 where none
};

struct IconvCloser
{
    void operator()(void *cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// The double-byte mapping is read once from the C library's code page 932
// converter, whose table is the one browsers use.
Tables buildTables()
{
    Tables t;
    t.encode.assign(0x10000, 0);
    iconv_t raw = iconv_open("UTF-16LE", "CP932");
    if (raw == iconv_t(-1))
        return t; // no converter: every double-byte code stays unmapped
    std::unique_ptr<void, IconvCloser> cd(raw);

    for (int pointer = 0; pointer < kPointerCount; ++pointer) {
        auto in = bytesOf(pointer);
        char16_t out[4];
        char *ip = reinterpret_cast<char *>(in.data());
        size_t inLeft = 2;
        char *op = reinterpret_cast<char *>(out);
        size_t outLeft = sizeof out;
        iconv(raw, nullptr, nullptr, nullptr, nullptr);
        if (iconv(raw, &ip, &inLeft, &op, &outLeft) == size_t(-1) || outLeft != sizeof out - 2)
            continue;
        t.decode[size_t(pointer)] = out[0];
    }
    // Encoder: the first pointer of each character, the NEC-selected IBM rows
    // taken only for a character found nowhere else.
    for (int pass = 0; pass < 2; ++pass) {
        for (int pointer = 0; pointer < kPointerCount; ++pointer) {
            const char16_t c = t.decode[size_t(pointer)];
            if (c == 0 || t.encode[c] != 0 || isNecSelectedIbm(pointer) != (pass == 1))
                continue;
            const auto b = bytesOf(pointer);
            t.encode[c] = quint16(b[0] << 8 | b[1]);
        }
    }
    // Characters of the JIS X 0208 table that code page 932 writes with
    // other code points; text from other systems uses them.
    const std::pair<char16_t, quint16> jisForms[] = {
        {0x301C, 0x8160}, // WAVE DASH -> FULLWIDTH TILDE
        {0x2016, 0x8161}, // DOUBLE VERTICAL LINE -> PARALLEL TO
        {0x2212, 0x817C}, // MINUS SIGN -> FULLWIDTH HYPHEN-MINUS
        {0x00A2, 0x8191}, // CENT SIGN
        {0x00A3, 0x8192}, // POUND SIGN
        {0x00AC, 0x81CA}, // NOT SIGN
    };
    for (auto [c, code] : jisForms)
        if (t.encode[c] == 0)
            t.encode[c] = code;
    return t;
}

const Tables &tables()
{
    static const Tables t = buildTables();
    return t;
}

// The end of the run of ASCII at `p`, taken eight bytes at a time: the
// first block of eight that holds a byte of 0x80 or more, or the last fewer
// than eight bytes before `end`.
inline const unsigned char *asciiRunEnd(const unsigned char *p, const unsigned char *end)
{
    while (end - p >= 8) {
        quint64 eight;
        memcpy(&eight, p, 8);
        if (eight & 0x8080808080808080ULL)
            break;
        p += 8;
    }
    return p;
}

// Copies `n` ASCII bytes to as many UTF-16 units; returns the place after.
inline char16_t *widenAscii(const unsigned char *p, qsizetype n, char16_t *o)
{
    for (qsizetype k = 0; k < n; ++k)
        o[k] = p[k];
    return o + n;
}

// Writes the Shift_JIS of one character at `o`; raises ToolError naming a
// character Shift_JIS cannot hold.
inline void putShiftJis(char32_t c, char *&o, const Tables *&t)
{
    if (c <= 0x80) {
        *o++ = char(c);
        return;
    }
    if (c == 0xA5) {
        *o++ = '\x5C';
        return;
    }
    if (c == 0x203E) {
        *o++ = '\x7E';
        return;
    }
    if (c >= 0xFF61 && c <= 0xFF9F) {
        *o++ = char(c - 0xFF61 + 0xA1);
        return;
    }
    if (c < 0x10000 && !QChar::isSurrogate(c)) {
        if (!t)
            t = &tables();
        if (const quint16 code = t->encode[c]) {
            *o++ = char(code >> 8);
            *o++ = char(code & 0xFF);
            return;
        }
    }
    const QString shown = QChar::isSurrogate(c) ? QString() : QString::fromUcs4(&c, 1);
    const QString codePoint = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    throw ToolError(QStringLiteral("Shift_JIS で表せない文字があります: 「%1」(%2)").arg(shown, codePoint));
}

QByteArray toShiftJis(const QString &text)
{
    QByteArray buffer(text.size() * 2, Qt::Uninitialized);
    char *o = buffer.data();
    const Tables *t = nullptr;
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        putShiftJis(c, o, t);
    }
    buffer.truncate(o - buffer.constData());
    return buffer;
}

// Well-formed UTF-8 straight to Shift_JIS; a character takes no more bytes
// in Shift_JIS than in UTF-8.
QByteArray validUtf8ToShiftJis(QByteArrayView bytes)
{
    QByteArray buffer(bytes.size(), Qt::Uninitialized);
    char *o = buffer.data();
    const Tables *t = nullptr;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned b = *p++;
        char32_t c;
        if (b < 0x80) {
            *o++ = char(b);
            // A run of ASCII, the same in both.
            const auto *run = asciiRunEnd(p, end);
            memcpy(o, p, size_t(run - p));
            o += run - p;
            p = run;
            continue;
        } else if (b < 0xE0) {
            c = (b & 0x1F) << 6 | (p[0] & 0x3F);
            p += 1;
        } else if (b < 0xF0) {
            c = (b & 0x0F) << 12 | (p[0] & 0x3F) << 6 | (p[1] & 0x3F);
            p += 2;
        } else {
            c = (b & 0x07) << 18 | (p[0] & 0x3F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            p += 3;
        }
        putShiftJis(c, o, t);
    }
    buffer.truncate(o - buffer.constData());
    return buffer;
}

// Reads Shift_JIS as browsers do, giving each character to `put`, and
// runs of ASCII (the same in Shift_JIS) whole to `putAscii`.
template <typename Put, typename PutAscii>
void readShiftJis(QByteArrayView bytes, Put put, PutAscii putAscii)
{
    const Tables *t = nullptr;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned b = *p++;
        if (b <= 0x80) {
            put(char16_t(b));
            if (const auto *run = asciiRunEnd(p, end); run != p) {
                putAscii(p, run - p);
                p = run;
            }
        } else if (b >= 0xA1 && b <= 0xDF) {
            put(char16_t(0xFF61 + b - 0xA1));
        } else if (isLead(b)) {
            if (p == end) {
                put(kReplacement);
                break;
            }
            const unsigned trail = *p;
            char16_t c = 0;
            if (isTrail(trail)) {
                const int pointer = pointerOf(b, trail);
                if (pointer >= 8836 && pointer <= 10715) {
                    c = char16_t(0xE000 + pointer - 8836); // user-defined area
                } else {
                    if (!t)
                        t = &tables();
                    c = t->decode[size_t(pointer)];
                }
            }
            if (c != 0) {
                put(c);
                ++p;
            } else {
                put(kReplacement);
                // An ASCII byte after a bad lead byte is read again on its own.
                if (trail >= 0x80)
                    ++p;
            }
        } else {
            put(kReplacement); // 0xA0, 0xFD-0xFF
        }
    }
}

QString fromShiftJis(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    readShiftJis(
        bytes, [&o](char16_t c) { *o++ = c; },
        [&o](const unsigned char *run, qsizetype n) { o = widenAscii(run, n, o); });
    out.truncate(o - reinterpret_cast<char16_t *>(out.data()));
    return out;
}

// Every character Shift_JIS holds is in the BMP: one to three bytes of UTF-8.
QByteArray shiftJisToUtf8(QByteArrayView bytes)
{
    QByteArray out(bytes.size() * 3, Qt::Uninitialized);
    char *o = out.data();
    readShiftJis(bytes, [&o](char16_t c) {
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }, [&o](const unsigned char *run, qsizetype n) {
        memcpy(o, run, size_t(n));
        o += n;
    });
    out.truncate(o - out.constData());
    return out;
}

// UTF-8 read as the WHATWG Encoding Standard reads it: each maximal invalid
// subsequence becomes one U+FFFD, as in browsers.
QString fromUtf8(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    char32_t cp = 0;
    int needed = 0;
    int seen = 0;
    unsigned lower = 0x80;
    unsigned upper = 0xBF;
    while (p < end) {
        if (needed == 0) {
            // Runs of ASCII, widened whole.
            const auto *run = asciiRunEnd(p, end);
            o = widenAscii(p, run - p, o);
            p = run;
            if (p == end)
                break;
        }
        const unsigned b = *p;
        if (needed == 0) {
            ++p;
            if (b < 0x80) {
                *o++ = char16_t(b);
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
                cp = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                if (b == 0xE0)
                    lower = 0xA0;
                if (b == 0xED)
                    upper = 0x9F;
                needed = 2;
                cp = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                if (b == 0xF0)
                    lower = 0x90;
                if (b == 0xF4)
                    upper = 0x8F;
                needed = 3;
                cp = b & 0x07;
            } else {
                *o++ = kReplacement;
            }
            continue;
        }
        if (b < lower || b > upper) {
            // The byte that broke the sequence is read again on its own.
            needed = seen = 0;
            cp = 0;
            lower = 0x80;
            upper = 0xBF;
            *o++ = kReplacement;
            continue;
        }
        ++p;
        lower = 0x80;
        upper = 0xBF;
        cp = cp << 6 | (b & 0x3F);
        if (++seen == needed) {
            if (cp >= 0x10000) {
                *o++ = QChar::highSurrogate(cp);
                *o++ = QChar::lowSurrogate(cp);
            } else {
                *o++ = char16_t(cp);
            }
            needed = seen = 0;
            cp = 0;
        }
    }
    if (needed != 0)
        *o++ = kReplacement;
    out.truncate(o - reinterpret_cast<char16_t *>(out.data()));
    return out;
}

} // namespace

QByteArray TextToCharset(const QString &text, CharsetChoice choice)
{
    if (choice == CharsetChoice::ShiftJIS)
        return toShiftJis(text);
    return text.toUtf8();
}

QByteArray Utf8ToCharset(QByteArrayView utf8, CharsetChoice choice)
{
    if (choice != CharsetChoice::ShiftJIS)
        return TextToCharset(fromUtf8(utf8.toByteArray()), choice);
    if (utf8.isValidUtf8())
        return validUtf8ToShiftJis(utf8);
    return toShiftJis(fromUtf8(utf8.toByteArray()));
}

QByteArray CharsetToUtf8(QByteArrayView bytes, CharsetChoice choice)
{
    if (choice == CharsetChoice::ShiftJIS)
        return shiftJisToUtf8(bytes);
    return CharsetToText(bytes.toByteArray(), choice).toUtf8();
}

QString CharsetToText(const QByteArray &bytes, CharsetChoice choice)
{
    if (choice == CharsetChoice::ShiftJIS)
        return fromShiftJis(bytes);
    return fromUtf8(bytes);
}

} // namespace benri
