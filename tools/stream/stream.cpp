#include "stream.h"

#include "base32/base32parts.h"
#include "charset/eucjp.h"
#include "charset/iso2022jp.h"
#include "charset/shiftjis.h"
#include "charset/utf8.h"
#include "codec/base64writer.h"
#include "codec/codecparts.h"
#include "messages/messages.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace benri {
namespace {

// `in` after what `carry` kept from the piece before (which it gives up),
// joined in `storage` when there is such a thing.
std::string_view afterCarry(std::string &carry, std::string_view in, std::string &storage)
{
    if (carry.empty())
        return in;
    storage = std::exchange(carry, std::string());
    storage.append(in);
    return storage;
}

// Room for `more` bytes at the end of `out`; returns where they go.
char *grow(std::string &out, std::size_t more)
{
    const std::size_t old = out.size();
    out.resize(old + more);
    return out.data() + old;
}

// Gives back the room grow() made but `end` did not use.
void shrinkTo(std::string &out, const char *end)
{
    out.resize(std::size_t(end - out.data()));
}

// Passes bytes as they come.
class Unchanged final : public ByteStream
{
public:
    void Feed(std::string_view in, std::string &out) override { out.append(in); }
    void Finish(std::string &) override {}
};

// An encoder that works on whole groups of bytes: a group cut by a piece's
// edge waits for the rest.
class GroupEncoder : public ByteStream
{
public:
    explicit GroupEncoder(std::size_t group)
        : m_group(group)
    {
    }
    void Feed(std::string_view in, std::string &out) override
    {
        if (!m_carry.empty()) {
            const std::size_t take = std::min(m_group - m_carry.size(), in.size());
            m_carry.append(in.substr(0, take));
            in.remove_prefix(take);
            if (m_carry.size() < m_group)
                return;
            encode(m_carry, out);
            m_carry.clear();
        }
        // Many groups at a time, as long as the piece allows.
        const std::size_t whole = in.size() / m_group * m_group;
        if (whole > 0)
            encode(in.substr(0, whole), out);
        m_carry.assign(in.substr(whole));
    }
    void Finish(std::string &out) override
    {
        if (!m_carry.empty())
            encode(m_carry, out);
        m_carry.clear();
        end(out);
    }

protected:
    // Appends the text of `bytes`, a whole number of groups or the last piece.
    virtual void encode(std::string_view bytes, std::string &out) = 0;
    // Appends what ends the text.
    virtual void end(std::string &out) = 0;

private:
    const std::size_t m_group;
    std::string m_carry;
};

// Base64 in lines: one writer goes on from piece to piece, keeping the
// line's column and at most two bytes of a group.
class Base64Encoder final : public ByteStream
{
public:
    explicit Base64Encoder(int lineWrap)
        : m_writer(nullptr, lineWrap)
        , m_oneLine(lineWrap == 0)
    {
    }
    void Feed(std::string_view in, std::string &out) override
    {
        m_writer.setOutput(grow(out, std::size_t(m_writer.room(std::ptrdiff_t(in.size())))));
        m_writer.write(reinterpret_cast<const unsigned char *>(in.data()), std::ptrdiff_t(in.size()));
        shrinkTo(out, m_writer.output());
        m_written = m_written || !in.empty();
    }
    void Finish(std::string &out) override
    {
        m_writer.setOutput(grow(out, std::size_t(m_writer.room(0))));
        shrinkTo(out, m_writer.finish());
        if (m_written && !m_oneLine)
            out += '\n';
    }

private:
    Base64Writer<char> m_writer;
    const bool m_oneLine;
    bool m_written = false;
};

// Base64 in lines wider than any piece may be (wider than the writer
// counts): whole groups of three bytes are encoded as they come and the
// text is cut into lines on its way out, so that what is kept between
// pieces is at most two bytes, whatever the width.
class WideBase64Encoder final : public GroupEncoder
{
public:
    explicit WideBase64Encoder(std::int64_t lineWrap)
        : GroupEncoder(3)
        , m_wrap(lineWrap)
    {
    }

private:
    void encode(std::string_view bytes, std::string &out) override
    {
        m_text.resize((bytes.size() + 2) / 3 * 4);
        Base64Writer<char> writer(m_text.data(), 0);
        writer.write(reinterpret_cast<const unsigned char *>(bytes.data()), std::ptrdiff_t(bytes.size()));
        writer.finish();
        m_written = m_written || !m_text.empty();
        // A break is written only before more text, never at the end.
        const std::size_t n = m_text.size();
        for (std::size_t at = 0; at < n;) {
            if (m_column == m_wrap) {
                out += '\n';
                m_column = 0;
            }
            const std::size_t take = std::size_t(std::min<std::int64_t>(m_wrap - m_column, std::int64_t(n - at)));
            out.append(m_text, at, take);
            m_column += std::int64_t(take);
            at += take;
        }
    }
    void end(std::string &out) override
    {
        if (m_written)
            out += '\n';
    }

    const std::int64_t m_wrap;
    std::int64_t m_column = 0;
    std::string m_text;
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
    void encode(std::string_view bytes, std::string &out) override
    {
        char *o = grow(out, (bytes.size() * 8 + 4) / 5);
        shrinkTo(out, base32::Encode(reinterpret_cast<const unsigned char *>(bytes.data()), std::ptrdiff_t(bytes.size()), o));
        m_written = m_written || !bytes.empty();
    }
    void end(std::string &out) override
    {
        if (m_written)
            out += '\n';
    }

    bool m_written = false;
};

class Base64Decoder final : public ByteStream
{
public:
    void Feed(std::string_view in, std::string &out) override
    {
        char *o = grow(out, in.size() / 4 * 3 + 3);
        shrinkTo(out, m_reader.read(in.data(), in.data() + in.size(), o));
    }
    void Finish(std::string &out) override
    {
        char bytes[3];
        out.append(bytes, std::size_t(m_reader.finish(bytes) - bytes));
    }

private:
    Base64Reader m_reader;
};

class Base32Decoder final : public ByteStream
{
public:
    void Feed(std::string_view in, std::string &out) override
    {
        // Every byte takes at least 8/5 characters, counting the at most
        // seven kept from the piece before.
        char *o = grow(out, in.size() * 5 / 8 + 8);
        char *end = m_reader.read(in.data(), in.data() + in.size(), o);
        if (!end)
            fail();
        shrinkTo(out, end);
    }
    void Finish(std::string &out) override
    {
        char bytes[5];
        char *end = m_reader.finish(bytes);
        if (!end)
            fail();
        out.append(bytes, std::size_t(end - bytes));
    }

private:
    [[noreturn]] void fail() const
    {
        const std::string offset = std::to_string(m_reader.faultOffset());
        if (m_reader.fault() == base32::Reader::Fault::CutGroup)
            throw StreamError(Tr("a Base32 group is cut short and makes no byte (offset %s)", {offset}));
        const unsigned char byte = m_reader.faultByte();
        if (byte > 0x20 && byte < 0x7F)
            throw StreamError(Tr("the character \"%1$s\" is not Base32 (offset %2$s)", {std::string(1, char(byte)), offset}));
        static const char kDigits[] = "0123456789ABCDEF";
        const char value[] = {kDigits[byte >> 4], kDigits[byte & 15], '\0'};
        throw StreamError(Tr("the byte 0x%1$s is not Base32 (offset %2$s)", {value, offset}));
    }

    base32::Reader m_reader;
};

class UriEncoder final : public ByteStream
{
public:
    void Feed(std::string_view in, std::string &out) override
    {
        char *o = grow(out, in.size() * 3);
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
        shrinkTo(out, o);
        m_written = m_written || !in.empty();
    }
    void Finish(std::string &out) override
    {
        if (m_written)
            out += '\n';
    }

private:
    bool m_written = false;
};

// "%" and two hex digits become that byte. Every other byte stays, or,
// decoding text in a character set, is UTF-8 text, encoded in that set
// before the escapes' bytes join it (so that "あ%82%A0" is two あ in
// Shift_JIS; in ISO-2022-JP each run of such text ends in ASCII); a byte
// that is not UTF-8 there, or a character the set cannot hold, raises
// StreamError naming its offset in the input.
class UriDecoder final : public ByteStream
{
public:
    explicit UriDecoder(std::optional<TextCharset> text = std::nullopt)
        : m_text(text)
    {
    }
    void Feed(std::string_view in, std::string &out) override
    {
        std::string data;
        in = afterCarry(m_carry, in, data);
        // What the next piece may finish waits for it: an escape cut short,
        // a line ending that may turn out to be the last, or a character
        // of the text cut short.
        std::size_t keep = 0;
        const std::size_t n = in.size();
        if (n >= 1 && (in[n - 1] == '\n' || in[n - 1] == '\r'))
            keep = n >= 2 && in[n - 2] == '\r' && in[n - 1] == '\n' ? 2 : 1;
        else if (n >= 1 && in[n - 1] == '%')
            keep = 1;
        else if (n >= 2 && in[n - 2] == '%')
            keep = 2;
        else if (m_text)
            keep = cutCharacter(in);
        decode(in.substr(0, n - keep), out);
        m_carry.assign(in.substr(n - keep));
    }
    void Finish(std::string &out) override
    {
        std::string_view rest = m_carry;
        if (rest.ends_with("\r\n"))
            rest.remove_suffix(2);
        else if (rest.ends_with('\n'))
            rest.remove_suffix(1);
        decode(rest, out);
        m_carry.clear();
        if (m_text == TextCharset::Iso2022Jp) {
            char *o = grow(out, 3);
            m_jis.Finish(o);
            shrinkTo(out, o);
        }
    }

private:
    // The bytes at the end of `in` that begin a UTF-8 character and not
    // all of it.
    static std::size_t cutCharacter(std::string_view in)
    {
        const std::size_t n = in.size();
        for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
            const auto b = static_cast<unsigned char>(in[n - back]);
            if ((b & 0xC0) == 0x80)
                continue; // a continuation byte: its lead is further back
            return std::size_t(LeadOf(b).length) > back ? back : 0;
        }
        return 0;
    }

    void decode(std::string_view in, std::string &out)
    {
        // ISO-2022-JP alone writes more than it reads: escape sequences.
        char *o = grow(out, m_text == TextCharset::Iso2022Jp ? 3 * in.size() + 3 : in.size());
        const std::size_t n = in.size();
        for (std::size_t i = 0; i < n;) {
            const char c = in[i];
            if (c == '%') {
                if (const int escaped = EscapedByte(in.data(), i, n); escaped >= 0) {
                    if (m_text == TextCharset::Iso2022Jp)
                        m_jis.Finish(o); // the run of text before it ends in ASCII
                    *o++ = char(escaped);
                    i += 3;
                    continue;
                }
            }
            if (!m_text) {
                *o++ = c;
                ++i;
                continue;
            }
            // Text up to the next escape, in the chosen set.
            std::size_t end = in.find('%', i + 1);
            if (end == std::string_view::npos)
                end = n;
            const std::string_view text = in.substr(i, end - i);
            // What comes first in the text is reported first.
            const Utf8Check check = CheckUtf8(text.data(), text.size());
            if (*m_text == TextCharset::Utf8) {
                std::memcpy(o, text.data(), check.valid);
                o += check.valid;
            } else {
                char32_t bad = 0;
                const char *stop = encodeText(text.data(), text.data() + check.valid, o, &bad);
                if (stop != text.data() + check.valid)
                    throw StreamError(Tr("%1$s (offset %2$s)", {UnencodableMessage(setName(), bad),
                                                                std::to_string(m_offset + i + std::size_t(stop - text.data()))}));
            }
            if (check.valid != text.size())
                throw StreamError(InvalidUtf8Message(m_offset + i + check.valid,
                                                     static_cast<unsigned char>(text[check.valid])));
            i = end;
        }
        shrinkTo(out, o);
        m_offset += n;
    }

    // Writes well-formed UTF-8 [in, end) at `o` in the chosen set; stops
    // before a character the set cannot hold (given in `*bad`) and returns
    // where it stopped.
    const char *encodeText(const char *in, const char *end, char *&o, char32_t *bad)
    {
        switch (*m_text) {
        case TextCharset::ShiftJis:
            return shiftjis::FromUtf8(in, end, o, bad);
        case TextCharset::EucJp:
            return eucjp::FromUtf8(in, end, o, bad);
        case TextCharset::Iso2022Jp:
            // The run stays open across pieces: it ends at the next escape
            // or at the end of the input, wherever the pieces were cut.
            return m_jis.FromUtf8(in, end, o, bad);
        case TextCharset::Utf8:
            break;
        }
        std::memcpy(o, in, std::size_t(end - in));
        o += end - in;
        return end;
    }

    std::string_view setName() const
    {
        switch (*m_text) {
        case TextCharset::ShiftJis:
            return "Shift_JIS";
        case TextCharset::EucJp:
            return "EUC-JP";
        case TextCharset::Iso2022Jp:
            return "ISO-2022-JP";
        case TextCharset::Utf8:
            break;
        }
        return "UTF-8";
    }

    const std::optional<TextCharset> m_text;
    iso2022jp::Encoder m_jis; // the open run of text, in ISO-2022-JP
    std::string m_carry;
    std::uint64_t m_offset = 0; // input bytes decoded before
};

// UTF-8 text checked: it passes unchanged, and a byte that is not UTF-8 is
// an error naming its offset. A character cut by a piece's end waits for
// the rest.
class Utf8Checked final : public ByteStream
{
public:
    void Feed(std::string_view in, std::string &out) override
    {
        std::string data;
        in = afterCarry(m_carry, in, data);
        const Utf8Check check = CheckUtf8(in.data(), in.size());
        if (check.valid < in.size() && !check.cutShort)
            fail(m_offset + check.valid, in[check.valid]);
        out.append(in.substr(0, check.valid));
        m_offset += check.valid;
        m_carry.assign(in.substr(check.valid));
    }
    void Finish(std::string &) override
    {
        if (!m_carry.empty()) // the input ended inside a character
            fail(m_offset, m_carry.front());
    }

private:
    [[noreturn]] static void fail(std::uint64_t offset, char byte)
    {
        throw StreamError(InvalidUtf8Message(offset, static_cast<unsigned char>(byte)));
    }

    std::string m_carry;
    std::uint64_t m_offset = 0;
};

// Bytes read as UTF-8: well-formed text passes unchanged, and bytes that
// make no character become U+FFFD, as CharsetToText reads them. A
// character cut by a piece's end waits for the rest.
class Utf8ToText final : public ByteStream
{
public:
    void Feed(std::string_view in, std::string &out) override
    {
        std::string data;
        in = afterCarry(m_carry, in, data);
        const auto *p = reinterpret_cast<const unsigned char *>(in.data());
        const auto *end = p + in.size();
        while (p < end) {
            const Utf8Check check = CheckUtf8(reinterpret_cast<const char *>(p), std::size_t(end - p));
            out.append(reinterpret_cast<const char *>(p), check.valid);
            p += check.valid;
            if (p == end)
                break;
            if (check.cutShort) { // may be finished by the next piece
                m_carry.assign(reinterpret_cast<const char *>(p), std::size_t(end - p));
                break;
            }
            out += kReplacementUtf8;
            p += InvalidUtf8Length(p, end);
        }
    }
    void Finish(std::string &out) override
    {
        if (!m_carry.empty()) // a character the input ended in
            out += kReplacementUtf8;
        m_carry.clear();
    }

private:
    static constexpr const char *kReplacementUtf8 = "\xEF\xBF\xBD";
    std::string m_carry;
};

// UTF-8 in, a Japanese set out (its `Writer` says how), counting lines and
// characters to say where a character the set cannot hold stands. A
// character cut by a piece's end waits for the rest. Bytes that are not
// UTF-8 are an error naming the offset of the first of them: they stand for
// no character at all.
template <typename Writer>
class Utf8ToJapanese final : public ByteStream
{
public:
    void Feed(std::string_view in, std::string &out) override
    {
        std::string data;
        in = afterCarry(m_carry, in, data);
        const Utf8Check check = CheckUtf8(in.data(), in.size());
        // What comes first in the text is reported first, however it is cut.
        encode(in.substr(0, check.valid), out);
        if (check.valid < in.size() && !check.cutShort)
            fail(m_offset, in[check.valid]);
        m_carry.assign(in.substr(check.valid));
    }
    void Finish(std::string &out) override
    {
        if (!m_carry.empty()) // the input ended inside a character
            fail(m_offset, m_carry.front());
        m_writer.finish(out);
    }

private:
    [[noreturn]] static void fail(std::uint64_t offset, char byte)
    {
        throw StreamError(InvalidUtf8Message(offset, static_cast<unsigned char>(byte)));
    }

    void encode(std::string_view utf8, std::string &out)
    {
        char *o = grow(out, Writer::room(utf8.size()));
        char32_t bad = 0;
        const char *stop = m_writer.fromUtf8(utf8.data(), utf8.data() + utf8.size(), o, &bad);
        shrinkTo(out, o);
        count(utf8.substr(0, std::size_t(stop - utf8.data())));
        if (stop != utf8.data() + utf8.size())
            throw StreamError(Tr("line %1$s, character %2$s: %3$s", {std::to_string(m_line), std::to_string(m_column + 1),
                                                                    UnencodableMessage(Writer::kName, bad)}));
    }

    // Moves the line and character count past `utf8`: a character is a
    // byte that does not continue another.
    void count(std::string_view utf8)
    {
        m_offset += utf8.size();
        const std::size_t feed = utf8.rfind('\n');
        if (feed != std::string_view::npos) {
            m_line += std::uint64_t(std::count(utf8.begin(), utf8.end(), '\n'));
            m_column = 0;
            utf8.remove_prefix(feed + 1);
        }
        m_column += std::uint64_t(std::count_if(utf8.begin(), utf8.end(), [](char b) { return (b & 0xC0) != 0x80; }));
    }

    Writer m_writer;
    std::string m_carry;
    std::uint64_t m_offset = 0; // bytes read before the carry
    std::uint64_t m_line = 1;
    std::uint64_t m_column = 0;
};

// No character takes more bytes in Shift_JIS or EUC-JP than in UTF-8.
struct ShiftJisWriter
{
    static constexpr const char *kName = "Shift_JIS";
    static std::size_t room(std::size_t n) { return n; }
    const char *fromUtf8(const char *in, const char *end, char *&o, char32_t *bad)
    {
        return shiftjis::FromUtf8(in, end, o, bad);
    }
    void finish(std::string &) {}
};

struct EucJpWriter
{
    static constexpr const char *kName = "EUC-JP";
    static std::size_t room(std::size_t n) { return n; }
    const char *fromUtf8(const char *in, const char *end, char *&o, char32_t *bad)
    {
        return eucjp::FromUtf8(in, end, o, bad);
    }
    void finish(std::string &) {}
};

// Escape sequences switch modes, and the text ends in ASCII.
struct Iso2022JpWriter
{
    static constexpr const char *kName = "ISO-2022-JP";
    static std::size_t room(std::size_t n) { return 3 * n + 3; }
    const char *fromUtf8(const char *in, const char *end, char *&o, char32_t *bad)
    {
        return encoder.FromUtf8(in, end, o, bad);
    }
    void finish(std::string &out)
    {
        char *o = grow(out, 3);
        encoder.Finish(o);
        shrinkTo(out, o);
    }
    iso2022jp::Encoder encoder;
};

// A Japanese set in, UTF-8 out, by its decoder, which keeps what a piece's
// end cuts short (a lead byte waiting for its second).
template <typename Decoder>
class JapaneseToUtf8 final : public ByteStream
{
public:
    void Feed(std::string_view in, std::string &out) override
    {
        char *o = grow(out, Decoder::Room(in.size()));
        const auto *p = reinterpret_cast<const unsigned char *>(in.data());
        shrinkTo(out, m_decoder.Decode(p, p + in.size(), o));
    }
    void Finish(std::string &out) override
    {
        char *o = grow(out, Decoder::Room(0));
        shrinkTo(out, m_decoder.Finish(o));
    }

private:
    Decoder m_decoder;
};

// The set guessed from the input, then read by its own stage. Plain ASCII
// at the start reads the same in all of them and goes at once; from the
// first other byte on, the input waits for the guess.
class GuessedToUtf8 final : public ByteStream
{
public:
    explicit GuessedToUtf8(std::function<void(GuessedCharset)> guessed)
        : m_guessed(std::move(guessed))
    {
    }
    void Feed(std::string_view in, std::string &out) override
    {
        if (m_stage) {
            m_stage->Feed(in, out);
            return;
        }
        if (m_guesser.Plain()) {
            const std::size_t plain = CharsetGuesser::PlainLength(in);
            out.append(in.substr(0, plain));
            in.remove_prefix(plain);
        }
        m_guesser.Feed(in);
        m_held.append(in);
        if (m_guesser.Settled())
            choose(out);
    }
    void Finish(std::string &out) override
    {
        if (!m_stage) {
            m_guesser.Finish();
            choose(out);
        }
        m_stage->Finish(out);
    }

private:
    void choose(std::string &out)
    {
        const GuessedCharset guess = m_guesser.Guess();
        switch (guess) {
        case GuessedCharset::Ascii:
        case GuessedCharset::Utf8:
            m_stage = std::make_unique<Unchanged>();
            break;
        case GuessedCharset::ShiftJis:
            m_stage = std::make_unique<JapaneseToUtf8<shiftjis::Decoder>>();
            break;
        case GuessedCharset::EucJp:
            m_stage = std::make_unique<JapaneseToUtf8<eucjp::Decoder>>();
            break;
        case GuessedCharset::Iso2022Jp:
            m_stage = std::make_unique<JapaneseToUtf8<iso2022jp::Decoder>>();
            break;
        }
        if (m_guessed)
            m_guessed(guess);
        m_stage->Feed(m_held, out);
        m_held = std::string();
    }

    std::function<void(GuessedCharset)> m_guessed;
    CharsetGuesser m_guesser;
    std::string m_held;
    std::unique_ptr<ByteStream> m_stage;
};

} // namespace

std::unique_ptr<ByteStream> MakeBase64Encoder(std::int64_t lineWrap)
{
    if (lineWrap > std::numeric_limits<int>::max())
        return std::make_unique<WideBase64Encoder>(lineWrap);
    return std::make_unique<Base64Encoder>(int(std::max<std::int64_t>(0, lineWrap)));
}
std::unique_ptr<ByteStream> MakeBase64Decoder() { return std::make_unique<Base64Decoder>(); }
std::unique_ptr<ByteStream> MakeUriEncoder() { return std::make_unique<UriEncoder>(); }
std::unique_ptr<ByteStream> MakeUriDecoder() { return std::make_unique<UriDecoder>(); }
std::unique_ptr<ByteStream> MakeUriTextDecoder(CharsetChoice choice)
{
    return std::make_unique<UriDecoder>(TextCharsetOf(choice));
}
std::unique_ptr<ByteStream> MakeUriTextDecoder(TextCharset charset) { return std::make_unique<UriDecoder>(charset); }
std::unique_ptr<ByteStream> MakeBase32Encoder() { return std::make_unique<Base32Encoder>(); }
std::unique_ptr<ByteStream> MakeBase32Decoder() { return std::make_unique<Base32Decoder>(); }

std::unique_ptr<ByteStream> MakeTextToCharset(CharsetChoice choice)
{
    if (choice == CharsetChoice::ShiftJIS)
        return std::make_unique<Utf8ToJapanese<ShiftJisWriter>>();
    return std::make_unique<Utf8Checked>();
}

std::unique_ptr<ByteStream> MakeCharsetToText(CharsetChoice choice)
{
    if (choice == CharsetChoice::ShiftJIS)
        return std::make_unique<JapaneseToUtf8<shiftjis::Decoder>>();
    return std::make_unique<Utf8ToText>();
}

std::unique_ptr<ByteStream> MakeTextToEucJp() { return std::make_unique<Utf8ToJapanese<EucJpWriter>>(); }
std::unique_ptr<ByteStream> MakeTextToIso2022Jp() { return std::make_unique<Utf8ToJapanese<Iso2022JpWriter>>(); }
std::unique_ptr<ByteStream> MakeEucJpToText() { return std::make_unique<JapaneseToUtf8<eucjp::Decoder>>(); }
std::unique_ptr<ByteStream> MakeIso2022JpToText() { return std::make_unique<JapaneseToUtf8<iso2022jp::Decoder>>(); }

std::unique_ptr<ByteStream> MakeTextToCharset(TextCharset charset)
{
    switch (charset) {
    case TextCharset::ShiftJis:
        return std::make_unique<Utf8ToJapanese<ShiftJisWriter>>();
    case TextCharset::EucJp:
        return MakeTextToEucJp();
    case TextCharset::Iso2022Jp:
        return MakeTextToIso2022Jp();
    case TextCharset::Utf8:
        break;
    }
    return std::make_unique<Utf8Checked>();
}

std::unique_ptr<ByteStream> MakeCharsetToText(TextCharset charset)
{
    switch (charset) {
    case TextCharset::ShiftJis:
        return std::make_unique<JapaneseToUtf8<shiftjis::Decoder>>();
    case TextCharset::EucJp:
        return MakeEucJpToText();
    case TextCharset::Iso2022Jp:
        return MakeIso2022JpToText();
    case TextCharset::Utf8:
        break;
    }
    return std::make_unique<Utf8ToText>();
}

std::unique_ptr<ByteStream> MakeGuessedCharsetToText(std::function<void(GuessedCharset)> guessed)
{
    return std::make_unique<GuessedToUtf8>(std::move(guessed));
}

} // namespace benri
