#include "codec.h"

#include <array>

namespace benri {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHex[] = "0123456789ABCDEF";

// Value of each Base64 character, both alphabets; -1 outside them, -2 for "=".
constexpr std::array<signed char, 128> makeBase64Values()
{
    std::array<signed char, 128> v{};
    for (auto &x : v)
        x = -1;
    for (int i = 0; i < 64; ++i)
        v[size_t(kAlphabet[i])] = static_cast<signed char>(i);
    v['-'] = 62;
    v['_'] = 63;
    v['='] = -2;
    return v;
}
constexpr auto kBase64Values = makeBase64Values();

constexpr int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

constexpr bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

} // namespace

QString EncodeBase64(const QByteArray &data, int lineWrap)
{
    const qsizetype n = data.size();
    const qsizetype chars = (n + 2) / 3 * 4;
    const qsizetype breaks = (lineWrap > 0 && chars > 0) ? (chars - 1) / lineWrap : 0;
    QString out(chars + breaks, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    int column = 0;
    auto put = [&](char c) {
        if (lineWrap > 0 && column == lineWrap) {
            *o++ = u'\n';
            column = 0;
        }
        *o++ = char16_t(c);
        ++column;
    };
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    if (i < n) {
        const unsigned v = unsigned(in[i]) << 16 | (i + 1 < n ? unsigned(in[i + 1]) << 8 : 0u);
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=');
        put('=');
    }
    return out;
}

QByteArray DecodeBase64(const QString &data)
{
    QByteArray out;
    out.reserve(data.size() / 4 * 3 + 3);
    unsigned bits = 0;
    int count = 0; // characters in the current group of four
    auto flush = [&] {
        // A group cut short leaves 12 or 18 bits: one or two whole bytes.
        if (count >= 2)
            out.append(char((bits >> (6 * count - 8)) & 0xFF));
        if (count == 3)
            out.append(char((bits >> 2) & 0xFF));
        bits = 0;
        count = 0;
    };
    for (const QChar qc : data) {
        const char16_t c = qc.unicode();
        const int v = c < 128 ? kBase64Values[c] : -1;
        if (v == -1)
            continue;
        if (v == -2) {
            flush();
            continue;
        }
        bits = bits << 6 | unsigned(v);
        if (++count == 4) {
            out.append(char(bits >> 16));
            out.append(char((bits >> 8) & 0xFF));
            out.append(char(bits & 0xFF));
            bits = 0;
            count = 0;
        }
    }
    flush();
    return out;
}

QString EncodeURLComponent(const QByteArray &data)
{
    qsizetype length = 0;
    for (const char c : data)
        length += isUnreserved(static_cast<unsigned char>(c)) ? 1 : 3;
    QString out(length, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (const char ch : data) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            *o++ = c;
        } else {
            *o++ = u'%';
            *o++ = char16_t(kHex[c >> 4]);
            *o++ = char16_t(kHex[c & 15]);
        }
    }
    return out;
}

QByteArray DecodeURLComponent(const QString &data)
{
    const QByteArray utf8 = data.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    const char *p = utf8.constData();
    const qsizetype n = utf8.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == '%' && i + 2 < n) {
            const int hi = hexValue(char16_t(static_cast<unsigned char>(p[i + 1])));
            const int lo = hexValue(char16_t(static_cast<unsigned char>(p[i + 2])));
            if (hi >= 0 && lo >= 0) {
                out.append(char(hi << 4 | lo));
                i += 2;
                continue;
            }
        }
        out.append(p[i]);
    }
    return out;
}

QString Base64EncodeText(const QString &text, CharsetChoice choice)
{
    return EncodeBase64(TextToCharset(text, choice), 76);
}

QString Base64DecodeText(const QString &text, CharsetChoice choice)
{
    return CharsetToText(DecodeBase64(text), choice);
}

QString UriEncodeText(const QString &text, CharsetChoice choice)
{
    return EncodeURLComponent(TextToCharset(text, choice));
}

QString UriDecodeText(const QString &text, CharsetChoice choice)
{
    return CharsetToText(DecodeURLComponent(text), choice);
}

} // namespace benri
