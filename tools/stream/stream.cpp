#include "stream.h"

#include "base32/base32.h"
#include "charset/utf8.h"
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

// Base64 in lines of any width, kept apart from the encoding (as a line may
// be wider than any piece): whole groups of three bytes are encoded as they
// come and the text is cut into lines on its way out, so that what is kept
// between pieces is at most two bytes, whatever the width.
class Base64Encoder final : public ByteStream
{
public:
    explicit Base64Encoder(qint64 lineWrap)
        : m_wrap(std::max<qint64>(0, lineWrap))
    {
    }
    void Feed(QByteArrayView in, QByteArray &out) override
    {
        if (!m_carry.isEmpty()) {
            const qsizetype take = std::min(3 - m_carry.size(), in.size());
            m_carry.append(in.first(take));
            in = in.sliced(take);
            if (m_carry.size() < 3)
                return;
            put(EncodeBase64Ascii(m_carry, 0), out);
            m_carry.clear();
        }
        const qsizetype whole = in.size() / 3 * 3;
        if (whole > 0)
            put(EncodeBase64Ascii(in.first(whole), 0), out);
        m_carry = in.sliced(whole).toByteArray();
    }
    void Finish(QByteArray &out) override
    {
        if (!m_carry.isEmpty())
            put(EncodeBase64Ascii(m_carry, 0), out);
        m_carry.clear();
        if (m_written)
            out.append('\n');
    }

private:
    // Appends `text`, breaking the line wherever it reaches the width. A
    // break is written only before more text, never at the very end.
    void put(const QByteArray &text, QByteArray &out)
    {
        m_written = m_written || !text.isEmpty();
        if (m_wrap == 0) {
            out.append(text);
            return;
        }
        const qsizetype old = out.size();
        out.reserve(old + text.size() + text.size() / qsizetype(std::min<qint64>(m_wrap, text.size() + 1)) + 1);
        for (qsizetype at = 0; at < text.size();) {
            if (m_column == m_wrap) {
                out.append('\n');
                m_column = 0;
            }
            const qsizetype take = qsizetype(std::min<qint64>(m_wrap - m_column, text.size() - at));
            out.append(text.constData() + at, take);
            m_column += take;
            at += take;
        }
    }

    const qint64 m_wrap;
    qint64 m_column = 0;
    QByteArray m_carry;
    bool m_written = false;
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
// character that Shift_JIS cannot hold stands. A character cut by a piece's
// end waits for the rest. Bytes that are not UTF-8 are an error naming the
// offset of the first of them: they stand for no character at all.
class Utf8ToShiftJis final : public ByteStream
{
public:
    void Feed(QByteArrayView in, QByteArray &out) override
    {
        QByteArray data;
        in = afterCarry(m_carry, in, data);
        const Utf8Check check = CheckUtf8(in.data(), size_t(in.size()));
        const qsizetype valid = qsizetype(check.valid);
        // What comes first in the text is reported first, however it is cut.
        encode(in.first(valid), out);
        if (valid < in.size() && !check.cutShort)
            fail(m_offset, in[valid]);
        m_carry = in.sliced(valid).toByteArray();
    }
    void Finish(QByteArray &out) override
    {
        Q_UNUSED(out);
        if (!m_carry.isEmpty()) // the input ended inside a character
            fail(m_offset, m_carry.front());
    }

private:
    [[noreturn]] static void fail(qint64 offset, char byte)
    {
        throw ToolError(QString::fromStdString(InvalidUtf8Message(quint64(offset), static_cast<unsigned char>(byte))));
    }

    void encode(QByteArrayView utf8, QByteArray &out)
    {
        if (utf8.isEmpty())
            return;
        try {
            out.append(Utf8ToCharset(utf8, CharsetChoice::ShiftJIS));
        } catch (const ToolError &error) {
            locate(CharsetToText(utf8.toByteArray(), CharsetChoice::UTF8), error);
        }
        m_offset += utf8.size();
        // A character is a byte that does not continue another.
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
    qint64 m_offset = 0; // bytes read before the carry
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

std::unique_ptr<ByteStream> MakeBase64Encoder(qint64 lineWrap) { return std::make_unique<Base64Encoder>(lineWrap); }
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
