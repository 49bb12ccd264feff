#include "charset.h"

#include "charset/shiftjis.h"
#include "toolerror.h"

namespace benri {
namespace {

using shiftjis::kReplacement;

// Copies `n` ASCII bytes to as many UTF-16 units; returns the place after.
inline char16_t *widenAscii(const unsigned char *p, qsizetype n, char16_t *o)
{
    for (qsizetype k = 0; k < n; ++k)
        o[k] = p[k];
    return o + n;
}

// Writes the Shift_JIS of one character at `o`; raises ToolError naming a
// character Shift_JIS cannot hold.
inline void putShiftJis(char32_t c, char *&o)
{
    if (!shiftjis::Put(c, o))
        throw ToolError(QString::fromStdString(shiftjis::UnencodableMessage(c)));
}

QByteArray toShiftJis(const QString &text)
{
    QByteArray buffer(text.size() * 2, Qt::Uninitialized);
    char *o = buffer.data();
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        putShiftJis(c, o);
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
    char32_t bad = 0;
    if (shiftjis::FromUtf8(bytes.data(), bytes.data() + bytes.size(), o, &bad) != bytes.data() + bytes.size())
        throw ToolError(QString::fromStdString(shiftjis::UnencodableMessage(bad)));
    buffer.truncate(o - buffer.constData());
    return buffer;
}

QString fromShiftJis(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    shiftjis::Read(
        p, p + bytes.size(), [&o](char16_t c) { *o++ = c; },
        [&o](const unsigned char *run, std::size_t n) { o = widenAscii(run, qsizetype(n), o); });
    out.truncate(o - reinterpret_cast<char16_t *>(out.data()));
    return out;
}

QByteArray shiftJisToUtf8(QByteArrayView bytes)
{
    QByteArray out(bytes.size() * 3, Qt::Uninitialized);
    out.truncate(shiftjis::ToUtf8(bytes.data(), bytes.data() + bytes.size(), out.data()) - out.constData());
    return out;
}

// UTF-8 read as the WHATWG Encoding Standard reads it: each maximal invalid
// subsequence becomes one U+FFFD, as in browsers.
QString fromUtf8(const QByteArray &bytes)
{
    QString out(bytes.size() + 1, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    Utf8Decoder decoder;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    o = decoder.decode(p, p + bytes.size(), o);
    o = decoder.finish(o);
    out.truncate(o - reinterpret_cast<char16_t *>(out.data()));
    return out;
}

} // namespace

char16_t *Utf8Decoder::decode(const unsigned char *p, const unsigned char *end, char16_t *o)
{
    // The state is worked on in locals, kept in registers in the loop.
    char32_t cp = m_cp;
    int needed = m_needed;
    int seen = m_seen;
    unsigned lower = m_lower;
    unsigned upper = m_upper;
    while (p < end) {
        if (needed == 0) {
            // Runs of ASCII, widened whole.
            const auto *run = AsciiRunEnd(p, end);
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
    m_cp = cp;
    m_needed = needed;
    m_seen = seen;
    m_lower = lower;
    m_upper = upper;
    return o;
}

char16_t *Utf8Decoder::finish(char16_t *o)
{
    if (m_needed != 0)
        *o++ = kReplacement;
    *this = Utf8Decoder();
    return o;
}

void Utf8Decoder::feed(QByteArrayView bytes, QString &out)
{
    const qsizetype before = out.size();
    out.resize(before + bytes.size() + 2);
    char16_t *start = reinterpret_cast<char16_t *>(out.data()) + before;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    out.truncate(before + (decode(p, p + bytes.size(), start) - start));
}

void Utf8Decoder::finish(QString &out)
{
    char16_t last[1];
    out.append(QStringView(last, finish(last) - last));
}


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
