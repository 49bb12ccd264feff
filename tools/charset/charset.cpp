#include "charset.h"

#include "charset/shiftjis.h"
#include "toolerror.h"

#include <algorithm>
#include <cstring>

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
    QString out;
    CharsetDecoder decoder(CharsetChoice::ShiftJIS);
    decoder.feed(bytes, out);
    decoder.finish(out);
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

// Writes what StepUtf8 read: the character, or U+FFFD where there is none.
inline char16_t *put(const Utf8Step &step, char16_t *o)
{
    if (step.kind != Utf8Step::Kind::Character) {
        *o++ = kReplacement;
    } else if (step.c >= 0x10000) {
        *o++ = QChar::highSurrogate(step.c);
        *o++ = QChar::lowSurrogate(step.c);
    } else {
        *o++ = char16_t(step.c);
    }
    return o;
}

} // namespace

char16_t *Utf8Decoder::decode(const unsigned char *p, const unsigned char *end, char16_t *o)
{
    // A character the last piece cut short is finished, or found broken,
    // with the first bytes of this one.
    if (m_pendingSize > 0 && p < end) {
        unsigned char bytes[4];
        std::memcpy(bytes, m_pending, std::size_t(m_pendingSize));
        const int taken = int(std::min<std::ptrdiff_t>(4 - m_pendingSize, end - p));
        std::memcpy(bytes + m_pendingSize, p, std::size_t(taken));
        const Utf8Step step = StepUtf8(bytes, bytes + m_pendingSize + taken);
        if (step.kind == Utf8Step::Kind::CutShort) { // cut short again: the whole piece waits
            std::memcpy(m_pending + m_pendingSize, p, std::size_t(taken));
            m_pendingSize += taken;
            return o;
        }
        // The bytes kept were all a character's beginning: what ends it, or
        // breaks it, lies in this piece.
        p += std::max(0, int(step.length) - m_pendingSize);
        m_pendingSize = 0;
        o = put(step, o);
    }
    while (p < end) {
        // Runs of ASCII, widened whole.
        const auto *run = AsciiRunEnd(p, end);
        o = widenAscii(p, run - p, o);
        p = run;
        if (p == end)
            break;
        if (*p < 0x80) {
            *o++ = *p++;
            continue;
        }
        const Utf8Step step = StepUtf8(p, end);
        if (step.kind == Utf8Step::Kind::CutShort) { // may be finished by the next piece
            m_pendingSize = int(end - p);
            std::memcpy(m_pending, p, std::size_t(m_pendingSize));
            break;
        }
        p += step.length;
        o = put(step, o);
    }
    return o;
}

char16_t *Utf8Decoder::finish(char16_t *o)
{
    if (m_pendingSize != 0)
        *o++ = kReplacement;
    m_pendingSize = 0;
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

void CharsetDecoder::feed(QByteArrayView bytes, QString &out)
{
    if (m_choice == CharsetChoice::UTF8) {
        m_utf8.feed(bytes, out);
        return;
    }
    // A character a byte at the most, and one for a lead byte kept from the
    // piece before.
    const qsizetype before = out.size();
    out.resize(before + bytes.size() + 1);
    char16_t *const start = reinterpret_cast<char16_t *>(out.data()) + before;
    char16_t *o = start;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    m_shiftJis.Read(
        p, p + bytes.size(), [&o](char16_t c) { *o++ = c; },
        [&o](const unsigned char *run, std::size_t n) { o = widenAscii(run, qsizetype(n), o); });
    out.truncate(before + (o - start));
}

void CharsetDecoder::finish(QString &out)
{
    if (m_choice == CharsetChoice::UTF8) {
        m_utf8.finish(out);
        return;
    }
    m_shiftJis.Finish([&out](char16_t c) { out.append(QChar(c)); });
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
