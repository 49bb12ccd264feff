#include "codec.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "charset/shiftjis.h"
#include "charset/utf16.h"
#include "codec/base64writer.h"
#include "codec/codecparts.h"
#include "mime/mime.h"
#include "parallel.h"
#include "toolerror.h"

namespace benri {
namespace {

// Writes the UTF-8 of the UTF-16 unit at p[i] (and of its low surrogate,
// which it then steps over) as QString::toUtf8 does: "?" for a lone
// surrogate. Returns the place after the bytes.
inline unsigned char *putUtf8(const char16_t *p, qsizetype &i, qsizetype n, unsigned char *o)
{
    const char16_t c = p[i];
    if (c < 0x80) {
        *o++ = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
        *o++ = static_cast<unsigned char>(0xC0 | (c >> 6));
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
        const char32_t u = QChar::surrogateToUcs4(c, p[++i]);
        *o++ = static_cast<unsigned char>(0xF0 | (u >> 18));
        *o++ = static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    } else if (QChar::isSurrogate(c)) {
        *o++ = '?';
    } else {
        *o++ = static_cast<unsigned char>(0xE0 | (c >> 12));
        *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    return o;
}

} // namespace

QString EncodeBase64(const QByteArray &data, int lineWrap)
{
    QString out(Base64Writer<char16_t>::length(data.size(), lineWrap), Qt::Uninitialized);
    Base64Writer writer(reinterpret_cast<char16_t *>(out.data()), lineWrap);
    writer.write(reinterpret_cast<const unsigned char *>(data.constData()), data.size());
    [[maybe_unused]] char16_t *end = writer.finish();
    Q_ASSERT(end == reinterpret_cast<char16_t *>(out.data()) + out.size());
    return out;
}

QByteArray DecodeBase64(const QString &data)
{
    QByteArray out(data.size() / 4 * 3 + 3, Qt::Uninitialized);
    Base64Reader reader;
    const char16_t *p = reinterpret_cast<const char16_t *>(data.constData());
    char *o = reader.read(p, p + data.size(), out.data());
    o = reader.finish(o);
    out.truncate(o - out.constData());
    return out;
}

QString EncodeURLComponent(const QByteArray &data)
{
    // Each byte's form as up to three UTF-16 units in one 64-bit store, and
    // how many of them count.
    struct Escapes
    {
        std::array<quint64, 256> units{};
        std::array<unsigned char, 256> length{};
        constexpr Escapes()
        {
            for (unsigned b = 0; b < 256; ++b) {
                char16_t c[4] = {char16_t(b), 0, 0, 0};
                length[b] = 1;
                if (!IsUnreserved(static_cast<unsigned char>(b))) {
                    c[0] = u'%';
                    c[1] = char16_t(kHex[b >> 4]);
                    c[2] = char16_t(kHex[b & 15]);
                    length[b] = 3;
                }
                quint64 v = 0;
                for (int k = 3; k >= 0; --k)
                    v = v << 16 | c[k];
                units[b] = v;
            }
        }
    };
    static constexpr Escapes kEscapes;

    qsizetype length = 0;
    for (const char c : data)
        length += kEscapes.length[static_cast<unsigned char>(c)];
    // One spare unit of room: every byte writes four units and keeps its own.
    QString out(length + 4, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (const char ch : data) {
        const auto b = static_cast<unsigned char>(ch);
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            memcpy(o, &kEscapes.units[b], 8);
        } else {
            const quint64 v = kEscapes.units[b];
            for (int k = 0; k < 4; ++k)
                o[k] = char16_t(v >> (16 * k));
        }
        o += kEscapes.length[b];
    }
    out.truncate(length);
    return out;
}

QByteArray DecodeURLComponent(const QString &data)
{
    // Read straight from UTF-16: escapes become their byte, every other
    // character its UTF-8 bytes. Never more than three bytes a unit.
    QByteArray out(data.size() * 3, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    const char16_t *p = reinterpret_cast<const char16_t *>(data.constData());
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c == u'%') {
            if (const int escaped = EscapedByte(p, std::size_t(i), std::size_t(n)); escaped >= 0) {
                *o++ = static_cast<unsigned char>(escaped);
                i += 2;
                continue;
            }
        }
        o = putUtf8(p, i, n, o);
    }
    out.truncate(reinterpret_cast<char *>(o) - out.constData());
    return out;
}

namespace {

// How many bytes of UTF-8 the units p[0, n) make, as putUtf8 writes them.
qsizetype utf8Length(const char16_t *p, qsizetype n)
{
    qsizetype bytes = 0;
    unsigned char scratch[4];
    qsizetype i = 0;
#ifdef BENRI_BASE64_SIMD
    // Eight units at a time while they hold no surrogate: three bytes each,
    // one fewer below U+0800 and one fewer again below U+0080. The lanes of
    // `fewer` count down (each by at most two a step) and are added up
    // before they could overflow. Eight units with a surrogate among them
    // are counted one by one.
    const __m128i below80 = _mm_set1_epi16(short(0xFF80));
    const __m128i below800 = _mm_set1_epi16(short(0xF800));
    const __m128i surrogate = _mm_set1_epi16(short(0xD800));
    const __m128i zero = _mm_setzero_si128();
    auto sum = [](__m128i lanes) {
        alignas(16) qint32 four[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(four), _mm_madd_epi16(lanes, _mm_set1_epi16(1)));
        return qsizetype(four[0]) + four[1] + four[2] + four[3];
    };
    __m128i fewer = zero;
    int steps = 0;
    while (n - i >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i top = _mm_and_si128(units, below800);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(top, surrogate))) {
            for (const qsizetype end = i + 8; i < end; ++i)
                bytes += putUtf8(p, i, n, scratch) - scratch; // a pair's low half may lie past `end`
            continue;
        }
        fewer = _mm_add_epi16(fewer, _mm_cmpeq_epi16(top, zero));
        fewer = _mm_add_epi16(fewer, _mm_cmpeq_epi16(_mm_and_si128(units, below80), zero));
        bytes += 24;
        i += 8;
        if (++steps == 8192) {
            bytes += sum(fewer);
            fewer = zero;
            steps = 0;
        }
    }
    bytes += sum(fewer);
#endif
    for (; i < n; ++i)
        bytes += putUtf8(p, i, n, scratch) - scratch;
    return bytes;
}

// Writes the UTF-8 of p[from, to) to the writer a slice at a time, so that
// the bytes stay in the cache and no copy of the whole text is made.
void writeUtf8(const char16_t *p, qsizetype from, qsizetype to, Base64Writer<char16_t> &writer)
{
    constexpr qsizetype kSlice = 16 * 1024;
    unsigned char bytes[kSlice * 3 + 4];
    for (qsizetype at = from; at < to;) {
        const qsizetype sliceEnd = std::min(to, at + kSlice);
        unsigned char *o = bytes;
        qsizetype i = at;
        while (i < sliceEnd) {
            char16_t c = p[i];
            if (c < 0x80) {
#ifdef BENRI_BASE64_SIMD
                // A run of ASCII, eight units at a time while it lasts.
                while (sliceEnd - i >= 8) {
                    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
                    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(short(0xFF80))),
                                                          _mm_setzero_si128()))
                        != 0xFFFF)
                        break;
                    _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(units, units));
                    o += 8;
                    i += 8;
                }
#endif
                while (i < sliceEnd && p[i] < 0x80)
                    *o++ = static_cast<unsigned char>(p[i++]);
                continue;
            }
            if (c >= 0x800 && !QChar::isSurrogate(c)) {
                // A run of three-byte characters: kana, kanji, full-width forms.
                do {
                    o[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
                    o[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                    o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                    o += 3;
                    ++i;
                } while (i < sliceEnd && (c = p[i]) >= 0x800 && !QChar::isSurrogate(c));
                continue;
            }
            o = putUtf8(p, i, to, o); // may take a pair's low half past sliceEnd
            ++i;
        }
        writer.write(bytes, o - bytes);
        at = i;
    }
}

} // namespace

QString Base64EncodeText(const QString &text, CharsetChoice choice)
{
    if (choice != CharsetChoice::UTF8)
        return EncodeBase64(TextToCharset(text, choice), kBase64LineWidth);
    // The result is the same as EncodeBase64 of the text's UTF-8, made
    // without a copy of the whole text in UTF-8.
    constexpr int kWrap = kBase64LineWidth;
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    // Room for the most UTF-8 the text can make (3 bytes a unit); pages not
    // written are never touched.
    QString out(Base64Writer<char16_t>::length(n * 3, kWrap), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());

    // A long text is encoded in two halves at once: a second thread takes
    // the first, while this one counts the first half's bytes to learn where
    // the second half's Base64 begins, then writes it.
    constexpr qsizetype kTwoThreadsFrom = 2 * 1024 * 1024;
    if (n >= kTwoThreadsFrom) {
        const qsizetype mid = CodePointStart(p, n, n / 2);
        char16_t *end = nullptr;
        RunSideBySide(
            [p, mid, o] {
                Base64Writer<char16_t> writer(o, kWrap);
                writeUtf8(p, 0, mid, writer); // the last bytes of a group are the second half's
            },
            [p, mid, n, o, &end] {
                const qsizetype before = utf8Length(p, mid);
                // The first half's last bytes, which begin the second half's first group.
                const qsizetype from = CodePointStart(p, mid, std::max<qsizetype>(0, mid - 4));
                unsigned char tail[16];
                unsigned char *last = tail;
                for (qsizetype i = from; i < mid; ++i)
                    last = putUtf8(p, i, mid, last);
                Base64Writer<char16_t> writer(o, kWrap, before, last - before % 3);
                writeUtf8(p, mid, n, writer);
                end = writer.finish();
            });
        out.truncate(end - o);
        return out;
    }
    Base64Writer<char16_t> writer(o, kWrap);
    writeUtf8(p, 0, n, writer);
    out.truncate(writer.finish() - o);
    return out;
}

bool MayHoldEncodedWord(QStringView text)
{
    // Base64 itself never holds "?": the search for that one character (the
    // quickest search there is, five times a search for "=?") comes first.
    return text.contains(u'?') && text.contains(u"=?");
}

QString Base64DecodeText(const QString &text, CharsetChoice choice)
{
    // A mail header value: its encoded-words name their own character sets.
    if (MayHoldEncodedWord(text)) {
        const QByteArray utf8 = text.toUtf8();
        const std::string_view value(utf8.constData(), std::size_t(utf8.size()));
        if (mime::HasEncodedWord(value)) {
            try {
                return QString::fromStdString(mime::DecodeHeader(value));
            } catch (const mime::HeaderError &error) {
                throw ToolError(QString::fromUtf8(error.what()));
            }
        }
    }
    return CharsetToText(DecodeBase64(text), choice);
}

QString UriEncodeText(const QString &text, CharsetChoice choice)
{
    return EncodeURLComponent(TextToCharset(text, choice));
}

QByteArray UriDecodeBytes(QStringView text, CharsetChoice choice)
{
    if (choice == CharsetChoice::UTF8)
        return DecodeURLComponent(text.toString());
    // As DecodeURLComponent, but the characters that are not escapes are
    // encoded in Shift_JIS (at most two bytes each), so that they and the
    // escapes' bytes are read as one text.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    char *o = bytes.data();
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c == u'%') {
            if (const int escaped = EscapedByte(p, std::size_t(i), std::size_t(n)); escaped >= 0) {
                *o++ = char(escaped);
                i += 2;
                continue;
            }
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), p[++i]);
        if (!shiftjis::Put(c, o))
            throw ToolError(QString::fromStdString(shiftjis::UnencodableMessage(c)));
    }
    bytes.truncate(o - bytes.constData());
    return bytes;
}

QString UriDecodeText(const QString &text, CharsetChoice choice)
{
    return CharsetToText(UriDecodeBytes(text, choice), choice);
}

} // namespace benri
