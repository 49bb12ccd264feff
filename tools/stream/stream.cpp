#include "stream.h"

#include "base32/base32.h"
#include "codec/codec.h"
#include "codec/codecparts.h"
#include "toolerror.h"

#include <algorithm>
#include <utility>

namespace benri {
namespace {

// `in` after what `carry` kept from the piece before (which it gives up),
// joined in `storage` when there is such a thing.
QByteArrayView afterCarry(QByteArray &carry, QByteArrayView in, QByteArray &storage)
{
    if (carry.isEmpty())
        return in;
    storage = std::exchange(carry, QByteArray()) + in.toByteArray();
    return storage;
}

// Passes bytes as they come.
class Unchanged final : public ByteStream
{
public:
    void Feed(QByteArrayView in, QByteArray &out) override { out.append(in); }
    void Finish(QByteArray &) override {}
};

// An encoder that works on whole groups of bytes: a group cut by a piece's
// edge waits for the rest, and the text is ended by a line feed.
class GroupEncoder : public ByteStream
{
public:
    explicit GroupEncoder(qsizetype group)
        : m_group(group)
    {
    }
    void Feed(QByteArrayView in, QByteArray &out) override
    {
        if (!m_carry.isEmpty()) {
            const qsizetype take = std::min(m_group - m_carry.size(), in.size());
            m_carry.append(in.first(take));
            in = in.sliced(take);
            if (m_carry.size() < m_group)
                return;
            encode(m_carry, out);
            m_carry.clear();
        }
        // Many groups at a time, as long as the piece allows.
        const qsizetype whole = in.size() / m_group * m_group;
        if (whole > 0)
            encode(in.first(whole), out);
        m_carry = in.sliced(whole).toByteArray();
    }
    void Finish(QByteArray &out) override
    {
        if (!m_carry.isEmpty())
            encode(m_carry, out);
        m_carry.clear();
        if (m_written)
            out.append('\n');
    }

protected:
    // Appends the text of `bytes`, a whole number of groups or the last piece.
    virtual void encode(QByteArrayView bytes, QByteArray &out) = 0;
    bool m_written = false;

private:
    const qsizetype m_group;
    QByteArray m_carry;
};

// Three bytes a column make four lines whole (57 bytes one line of 76);
// with no wrapping, three bytes make four characters.
class Base64Encoder final : public GroupEncoder
{
public:
    explicit Base64Encoder(int lineWrap)
        : GroupEncoder(lineWrap > 0 ? 3 * qsizetype(lineWrap) : 3)
        , m_wrap(std::max(0, lineWrap))
    {
    }

private:
    void encode(QByteArrayView bytes, QByteArray &out) override
    {
        if (m_written && m_wrap > 0)
            out.append('\n');
        out.append(EncodeBase64Ascii(bytes, m_wrap));
        m_written = true;
    }
    int m_wrap;
};

// Five bytes make eight characters.
class Base32Encoder final : public GroupEncoder
{
public:
    Base32Encoder()
        : GroupEncoder(5)
    {
    }

private:
    void encode(QByteArrayView bytes, QByteArray &out) override
    {
        out.append(EncodeBase32Ascii(bytes));
        m_written = true;
    }
};

class Base64Decoder final : public ByteStream
{
public:
    void Feed(QByteArrayView in, QByteArray &out) override
    {
        const qsizetype old = out.size();
        out.resize(old + in.size() / 4 * 3 + 3);
        char *end = m_reader.read(in.data(), in.data() + in.size(), out.data() + old);
        out.truncate(end - out.constData());
    }
    void Finish(QByteArray &out) override
    {
        char bytes[3];
        out.append(bytes, m_reader.finish(bytes) - bytes);
    }

private:
    Base64Reader m_reader;
};

class UriEncoder final : public ByteStream
{
public:
    void Feed(QByteArrayView in, QByteArray &out) override
    {
        const qsizetype old = out.size();
        out.resize(old + in.size() * 3);
        char *o = out.data() + old;
        for (const char c : in) {
            const auto b = static_cast<unsigned char>(c);
            if (IsUnreserved(b)) {
                *o++ = c;
            } else {
                o[0] = '%';
                o[1] = kHex[b >> 4];
                o[2] = kHex[b & 15];
                o += 3;
            }
        }
        out.truncate(o - out.constData());
        m_written = m_written || !in.isEmpty();
    }
    void Finish(QByteArray &out) override
    {
        if (m_written)
            out.append('\n');
    }

private:
    bool m_written = false;
};

class UriDecoder final : public ByteStream
{
public:
    void Feed(QByteArrayView in, QByteArray &out) override
    {
        QByteArray data;
        decode(afterCarry(m_carry, in, data), out, false);
    }
    void Finish(QByteArray &out) override
    {
        const QByteArray data = std::exchange(m_carry, QByteArray());
        decode(data, out, true);
    }

private:
    // An escape that the piece's end may cut is kept for the next piece.
    void decode(QByteArrayView in, QByteArray &out, bool last)
    {
        const qsizetype old = out.size();
        out.resize(old + in.size());
        char *o = out.data() + old;
        const qsizetype n = in.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char c = in[i];
            if (c == '%') {
                if (i + 2 < n) {
                    const int hi = HexValue(static_cast<unsigned char>(in[i + 1]));
                    const int lo = HexValue(static_cast<unsigned char>(in[i + 2]));
                    if (hi >= 0 && lo >= 0) {
                        *o++ = char(hi << 4 | lo);
                        i += 2;
                        continue;
                    }
                } else if (!last) {
                    m_carry = in.sliced(i).toByteArray();
                    break;
                }
            }
            *o++ = c;
        }
        out.truncate(o - out.constData());
    }

    QByteArray m_carry;
};

// UTF-8 in, Shift_JIS out, counting lines and characters to say where a
// character that Shift_JIS cannot hold stands. A sequence cut by a piece's
// end waits for the rest; one the input ends in the middle of reads as
// U+FFFD, which Shift_JIS cannot hold.
class Utf8ToShiftJis final : public ByteStream
{
public:
    void Feed(QByteArrayView in, QByteArray &out) override
    {
        QByteArray data;
        in = afterCarry(m_carry, in, data);
        // The last lead byte, if its sequence is not complete.
        qsizetype keep = in.size();
        for (qsizetype j = in.size() - 1; j >= 0 && j >= in.size() - 3; --j) {
            const auto b = static_cast<unsigned char>(in[j]);
            if (b < 0x80)
                break;
            if (b >= 0xC0) {
                const qsizetype length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
                if (in.size() - j < length)
                    keep = j;
                break;
            }
        }
        m_carry = in.sliced(keep).toByteArray();
        encode(in.first(keep), out);
    }
    void Finish(QByteArray &out) override
    {
        if (!m_carry.isEmpty())
            encode(std::exchange(m_carry, QByteArray()), out);
    }

private:
    void encode(QByteArrayView utf8, QByteArray &out)
    {
        if (utf8.isEmpty())
            return;
        try {
            out.append(Utf8ToCharset(utf8, CharsetChoice::ShiftJIS));
        } catch (const ToolError &error) {
            locate(CharsetToText(utf8.toByteArray(), CharsetChoice::UTF8), error);
        }
        // What went before was well-formed UTF-8 (else it would have raised
        // an error): a character is a byte that does not continue another.
        const qsizetype feeds = utf8.count('\n');
        if (feeds > 0) {
            m_line += feeds;
            m_column = 0;
            utf8 = utf8.sliced(utf8.lastIndexOf('\n') + 1);
        }
        m_column += std::count_if(utf8.begin(), utf8.end(), [](char b) { return (b & 0xC0) != 0x80; });
    }

    // Raises the error again, saying on which line and at which character
    // of `text` (this piece) the character stands.
    [[noreturn]] void locate(const QString &text, const ToolError &error)
    {
        for (qsizetype i = 0; i < text.size();) {
            const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            const QString one = text.mid(i, pair ? 2 : 1);
            try {
                TextToCharset(one, CharsetChoice::ShiftJIS);
            } catch (const ToolError &) {
                throw ToolError(QStringLiteral("%1行目 %2文字目: %3").arg(m_line).arg(m_column + 1).arg(error.message()));
            }
            if (one == QLatin1String("\n")) {
                ++m_line;
                m_column = 0;
            } else {
                ++m_column;
            }
            i += one.size();
        }
        throw error;
    }

    QByteArray m_carry;
    qint64 m_line = 1;
    qint64 m_column = 0;
};

// Shift_JIS in, UTF-8 out: a lead byte at a piece's end waits for its
// second byte.
class ShiftJisToUtf8 final : public ByteStream
{
public:
    void Feed(QByteArrayView in, QByteArray &out) override
    {
        QByteArray data;
        in = afterCarry(m_carry, in, data);
        // A byte under 0x40 is a character of its own and never a second
        // byte: pairs are looked for only after the last such byte.
        const qsizetype n = in.size();
        qsizetype i = n;
        while (i > 0 && static_cast<unsigned char>(in[i - 1]) >= 0x40)
            --i;
        while (i < n) {
            const auto b = static_cast<unsigned char>(in[i]);
            const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
            if (!lead) {
                ++i;
            } else if (i + 1 < n) {
                i += 2;
            } else {
                break;
            }
        }
        m_carry = in.sliced(i).toByteArray();
        out.append(CharsetToUtf8(in.first(i), CharsetChoice::ShiftJIS));
    }
    void Finish(QByteArray &out) override
    {
        if (!m_carry.isEmpty())
            out.append(CharsetToUtf8(std::exchange(m_carry, QByteArray()), CharsetChoice::ShiftJIS));
    }

private:
    QByteArray m_carry;
};

} // namespace

std::unique_ptr<ByteStream> MakeBase64Encoder(int lineWrap) { return std::make_unique<Base64Encoder>(lineWrap); }
std::unique_ptr<ByteStream> MakeBase64Decoder() { return std::make_unique<Base64Decoder>(); }
std::unique_ptr<ByteStream> MakeUriEncoder() { return std::make_unique<UriEncoder>(); }
std::unique_ptr<ByteStream> MakeUriDecoder() { return std::make_unique<UriDecoder>(); }
std::unique_ptr<ByteStream> MakeBase32Encoder() { return std::make_unique<Base32Encoder>(); }

std::unique_ptr<ByteStream> MakeTextToCharset(CharsetChoice choice)
{
    if (choice == CharsetChoice::ShiftJIS)
        return std::make_unique<Utf8ToShiftJis>();
    return std::make_unique<Unchanged>();
}

std::unique_ptr<ByteStream> MakeCharsetToText(CharsetChoice choice)
{
    if (choice == CharsetChoice::ShiftJIS)
        return std::make_unique<ShiftJisToUtf8>();
    return std::make_unique<Unchanged>();
}

} // namespace benri
