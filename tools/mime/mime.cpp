#include "mime/mime.h"

#include "charset/eucjp.h"
#include "charset/iso2022jp.h"
#include "charset/shiftjis.h"
#include "charset/utf8.h"
#include "charset/windows1252.h"
#include "codec/base64writer.h"
#include "codec/codecparts.h"
#include "messages/messages.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace benri::mime {
namespace {

// The decoders a word's charset label can name.
enum class WordCharset { Utf8, Windows1252, ShiftJis, EucJp, Iso2022Jp };

const char *nameOf(WordCharset charset)
{
    switch (charset) {
    case WordCharset::Utf8:
        return "UTF-8";
    case WordCharset::Windows1252:
        return "windows-1252";
    case WordCharset::ShiftJis:
        return "Shift_JIS";
    case WordCharset::EucJp:
        return "EUC-JP";
    case WordCharset::Iso2022Jp:
        return "ISO-2022-JP";
    }
    return "";
}

// The WHATWG Encoding Standard's labels of the five, and CP932, which mail
// programs write too. Case does not matter.
std::optional<WordCharset> charsetOf(std::string_view label)
{
    struct Label
    {
        std::string_view label;
        WordCharset charset;
    };
    static constexpr Label kLabels[] = {
        {"unicode-1-1-utf-8", WordCharset::Utf8},
        {"unicode11utf8", WordCharset::Utf8},
        {"unicode20utf8", WordCharset::Utf8},
        {"utf-8", WordCharset::Utf8},
        {"utf8", WordCharset::Utf8},
        {"x-unicode20utf8", WordCharset::Utf8},
        {"ansi_x3.4-1968", WordCharset::Windows1252},
        {"ascii", WordCharset::Windows1252},
        {"cp1252", WordCharset::Windows1252},
        {"cp819", WordCharset::Windows1252},
        {"csisolatin1", WordCharset::Windows1252},
        {"ibm819", WordCharset::Windows1252},
        {"iso-8859-1", WordCharset::Windows1252},
        {"iso-ir-100", WordCharset::Windows1252},
        {"iso8859-1", WordCharset::Windows1252},
        {"iso88591", WordCharset::Windows1252},
        {"iso_8859-1", WordCharset::Windows1252},
        {"iso_8859-1:1987", WordCharset::Windows1252},
        {"l1", WordCharset::Windows1252},
        {"latin1", WordCharset::Windows1252},
        {"us-ascii", WordCharset::Windows1252},
        {"windows-1252", WordCharset::Windows1252},
        {"x-cp1252", WordCharset::Windows1252},
        {"csshiftjis", WordCharset::ShiftJis},
        {"ms932", WordCharset::ShiftJis},
        {"ms_kanji", WordCharset::ShiftJis},
        {"shift-jis", WordCharset::ShiftJis},
        {"shift_jis", WordCharset::ShiftJis},
        {"sjis", WordCharset::ShiftJis},
        {"windows-31j", WordCharset::ShiftJis},
        {"x-sjis", WordCharset::ShiftJis},
        {"cp932", WordCharset::ShiftJis},
        {"cseucpkdfmtjapanese", WordCharset::EucJp},
        {"euc-jp", WordCharset::EucJp},
        {"x-euc-jp", WordCharset::EucJp},
        {"csiso2022jp", WordCharset::Iso2022Jp},
        {"iso-2022-jp", WordCharset::Iso2022Jp},
    };
    std::string lower(label);
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    for (const Label &l : kLabels)
        if (l.label == lower)
            return l.charset;
    return std::nullopt;
}

// An encoded-word of the unfolded text.
struct Word
{
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string_view label; // the charset, without a language
    bool q = false;         // Q, not B
    std::string_view text;
};

constexpr bool isWordCharacter(char c) { return c > 0x20 && c < 0x7F && c != '?'; }
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The encoded-word that starts at `at` (where "=?" stands), if one does.
std::optional<Word> wordAt(std::string_view s, std::size_t at)
{
    const std::size_t n = s.size();
    std::size_t i = at + 2;
    const std::size_t charsetBegin = i;
    while (i < n && isWordCharacter(s[i]))
        ++i;
    if (i == charsetBegin || i + 3 >= n || s[i] != '?' || s[i + 2] != '?')
        return std::nullopt;
    Word word;
    word.label = s.substr(charsetBegin, i - charsetBegin);
    word.label = word.label.substr(0, word.label.find('*')); // RFC 2231's language goes
    const char encoding = s[i + 1];
    if (word.label.empty() || (encoding != 'B' && encoding != 'b' && encoding != 'Q' && encoding != 'q'))
        return std::nullopt;
    word.q = encoding == 'Q' || encoding == 'q';
    i += 3;
    const std::size_t textBegin = i;
    while (i < n && isWordCharacter(s[i]))
        ++i;
    if (i == textBegin || i + 1 >= n || s[i] != '?' || s[i + 1] != '=')
        return std::nullopt;
    word.begin = at;
    word.end = i + 2;
    word.text = s.substr(textBegin, i - textBegin);
    return word;
}

// The encoded-words of `s`, left to right.
std::vector<Word> wordsOf(std::string_view s)
{
    std::vector<Word> words;
    for (std::size_t at = s.find("=?"); at != std::string_view::npos;) {
        if (const std::optional<Word> word = wordAt(s, at)) {
            words.push_back(*word);
            at = s.find("=?", word->end);
        } else {
            at = s.find("=?", at + 1);
        }
    }
    return words;
}

// A folded header read as one line: a line break (CR LF, LF or CR) before
// a space or a tab goes.
std::string unfold(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            const std::size_t after = s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n' ? i + 2 : i + 1;
            if (after < s.size() && isBlank(s[after])) {
                i = after - 1;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Raises HeaderError with `english`, a message about the word that takes
// the word and `detail`.
[[noreturn]] void fail(std::string_view s, const Word &word, const char *english, std::string_view detail = {})
{
    // A word is short in any header written to the RFC; a longer one is cut.
    std::string_view shown = s.substr(word.begin, word.end - word.begin);
    std::string text(shown.substr(0, 80));
    if (shown.size() > 80)
        text += "…";
    throw HeaderError(Tr(english, {text, detail}));
}

// The bytes of a B word; false when the text is not Base64 (padding may be
// missing, or short).
bool decodeB(std::string_view text, std::string &bytes)
{
    std::size_t data = text.size();
    while (data > 0 && text[data - 1] == '=')
        --data;
    if (text.size() - data > 2 || data % 4 == 1)
        return false;
    for (std::size_t i = 0; i < data; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 128 || kBase64Values[c] < 0 || c == '-' || c == '_')
            return false;
    }
    bytes.resize(data / 4 * 3 + 3);
    Base64Reader reader;
    char *o = reader.read(text.data(), text.data() + data, bytes.data());
    bytes.resize(std::size_t(reader.finish(o) - bytes.data()));
    return true;
}

// The bytes of a Q word; false for "=" without two hex digits after it.
bool decodeQ(std::string_view text, std::string &bytes)
{
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            bytes += ' ';
        } else if (c == '=') {
            const int escaped = EscapedByte(text.data(), i, text.size());
            if (escaped < 0)
                return false;
            bytes += char(escaped);
            i += 2;
        } else {
            bytes += c;
        }
    }
    return true;
}

// Reads the joined bytes of adjacent words in one charset, a word at a
// time, telling whether each made only characters.
class RunReader
{
public:
    explicit RunReader(WordCharset charset)
        : m_charset(charset)
    {
    }
    WordCharset charset() const { return m_charset; }

    // Appends the text of the next word's bytes; false when some of them
    // (or a character the word before left unfinished) make no character.
    bool read(std::string_view bytes, std::string &out)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
        const auto *end = p + bytes.size();
        const std::size_t old = out.size();
        switch (m_charset) {
        case WordCharset::Utf8: {
            m_carry.append(bytes);
            const Utf8Check check = CheckUtf8(m_carry.data(), m_carry.size());
            if (check.valid < m_carry.size() && !check.cutShort)
                return false;
            out.append(m_carry, 0, check.valid);
            m_carry.erase(0, check.valid);
            return true;
        }
        case WordCharset::Windows1252:
            for (; p < end; ++p) {
                char character[3];
                char *o = character;
                PutUtf8(windows1252::CharOf(*p), o);
                out.append(character, std::size_t(o - character));
            }
            return true;
        case WordCharset::ShiftJis:
            return decode(m_shiftJis, p, end, out, old);
        case WordCharset::EucJp:
            return decode(m_eucJp, p, end, out, old);
        case WordCharset::Iso2022Jp:
            // Each word ends in ASCII and the next begins with its own
            // escape sequence: that is no empty stretch between two.
            if (m_words++ > 0)
                m_iso2022Jp.Rejoin();
            return decode(m_iso2022Jp, p, end, out, old);
        }
        return true;
    }

    // The run has ended; false when it ended inside a character.
    bool finish(std::string &out)
    {
        switch (m_charset) {
        case WordCharset::Utf8:
            return m_carry.empty();
        case WordCharset::Windows1252:
            return true;
        case WordCharset::ShiftJis:
            return finish(m_shiftJis, out);
        case WordCharset::EucJp:
            return finish(m_eucJp, out);
        case WordCharset::Iso2022Jp:
            return finish(m_iso2022Jp, out);
        }
        return true;
    }

private:
    template <typename Decoder>
    static bool decode(Decoder &decoder, const unsigned char *p, const unsigned char *end, std::string &out,
                       std::size_t old)
    {
        const std::uint64_t errors = decoder.errors();
        out.resize(old + Decoder::Room(std::size_t(end - p)));
        out.resize(std::size_t(decoder.Decode(p, end, out.data() + old) - out.data()));
        return decoder.errors() == errors;
    }
    template <typename Decoder>
    static bool finish(Decoder &decoder, std::string &out)
    {
        const std::uint64_t errors = decoder.errors();
        const std::size_t old = out.size();
        out.resize(old + Decoder::Room(0));
        out.resize(std::size_t(decoder.Finish(out.data() + old) - out.data()));
        return decoder.errors() == errors;
    }

    WordCharset m_charset;
    std::string m_carry; // UTF-8 that a word's end cut short
    shiftjis::Decoder m_shiftJis;
    eucjp::Decoder m_eucJp;
    iso2022jp::Decoder m_iso2022Jp;
    int m_words = 0;
};

} // namespace

bool HasEncodedWord(std::string_view text)
{
    for (std::size_t at = text.find("=?"); at != std::string_view::npos; at = text.find("=?", at + 1))
        if (wordAt(text, at))
            return true;
    return false;
}

std::string DecodeHeader(std::string_view value)
{
    const std::string text = unfold(value);
    const std::string_view s = text;
    std::string out;
    std::optional<RunReader> run;
    const Word *last = nullptr; // the word before, while a run goes on
    auto endRun = [&] {
        if (run && !run->finish(out))
            fail(s, *last, TrLater("the MIME encoded-word \"%1$s\" holds bytes that are not %2$s"), nameOf(run->charset()));
        run.reset();
    };
    std::size_t at = 0;
    std::string bytes;
    const std::vector<Word> words = wordsOf(s);
    for (const Word &word : words) {
        const std::string_view between = s.substr(at, word.begin - at);
        const bool adjacent = last && std::all_of(between.begin(), between.end(), isBlank);
        if (!adjacent) {
            endRun();
            out += between;
        }
        const std::optional<WordCharset> charset = charsetOf(word.label);
        if (!charset)
            fail(s, word, TrLater("the MIME encoded-word \"%1$s\" is in a character set not supported: \"%2$s\""), word.label);
        if (word.q && !decodeQ(word.text, bytes))
            fail(s, word, TrLater("the MIME encoded-word \"%s\" is not valid Q encoding"));
        if (!word.q && !decodeB(word.text, bytes))
            fail(s, word, TrLater("the MIME encoded-word \"%s\" is not valid Base64"));
        if (run && run->charset() != *charset)
            endRun();
        if (!run)
            run.emplace(*charset);
        if (!run->read(bytes, out))
            fail(s, word, TrLater("the MIME encoded-word \"%1$s\" holds bytes that are not %2$s"), nameOf(*charset));
        last = &word;
        at = word.end;
    }
    endRun();
    out += s.substr(at);
    return out;
}

std::string EncodeHeader(std::string_view utf8, HeaderCharset charset, const HeaderLayout &layout)
{
    const Utf8Check check = CheckUtf8(utf8.data(), utf8.size());
    if (check.valid != utf8.size())
        throw HeaderError(InvalidUtf8Message(check.valid, static_cast<unsigned char>(utf8[check.valid])));
    static constexpr const char *kNames[] = {"UTF-8", "Shift_JIS", "EUC-JP", "ISO-2022-JP"};
    const std::string_view name = kNames[int(charset)];
    // "=?" name "?B?" ... "?=", at most 75 in all, and a line at most 76.
    const std::size_t chrome = name.size() + 7;
    constexpr std::size_t kLongestWord = 75;
    constexpr std::size_t kLongestLine = 76;

    std::string out;
    std::string bytes; // the word's so far
    iso2022jp::Encoder encoder;
    std::size_t room = std::min(kLongestWord, kLongestLine - std::size_t(std::clamp(layout.firstColumn, 0, 76)));
    auto base64Length = [](std::size_t n) { return (n + 2) / 3 * 4; };
    auto endWord = [&] {
        char tail[3];
        char *o = tail;
        encoder.Finish(o);
        bytes.append(tail, std::size_t(o - tail));
        out += "=?";
        out += name;
        out += "?B?";
        std::string text(base64Length(bytes.size()), '\0');
        Base64Writer<char> writer(text.data(), 0);
        writer.write(reinterpret_cast<const unsigned char *>(bytes.data()), std::ptrdiff_t(bytes.size()));
        writer.finish();
        out += text;
        out += "?=";
        bytes.clear();
    };
    auto newLine = [&] {
        out += layout.lineBreak;
        out += ' ';
        room = kLongestWord;
    };

    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    while (p < end) {
        const auto *at = p;
        const char32_t c = *p < 0x80 ? *p++ : ReadUtf8(p);
        // The character's bytes, and what would end the word after it.
        char one[iso2022jp::Encoder::kMostPerCharacter];
        char *o = one;
        iso2022jp::Encoder after = encoder;
        bool ok = true;
        switch (charset) {
        case HeaderCharset::Utf8:
            o = std::copy(at, p, one); // the bytes as they stand
            break;
        case HeaderCharset::ShiftJis:
            ok = shiftjis::Put(c, o);
            break;
        case HeaderCharset::EucJp:
            ok = eucjp::Put(c, o);
            break;
        case HeaderCharset::Iso2022Jp:
            ok = after.Put(c, o);
            break;
        }
        if (!ok)
            throw HeaderError(UnencodableMessage(name, c));
        const std::size_t length = bytes.size() + std::size_t(o - one) + std::size_t(after.FinishLength());
        if (chrome + base64Length(length) > room) {
            if (!bytes.empty())
                endWord();
            encoder = iso2022jp::Encoder();
            newLine();
            p = at; // again, in a word of its own
            continue;
        }
        bytes.append(one, std::size_t(o - one));
        encoder = after;
    }
    if (!bytes.empty())
        endWord();
    return out;
}

} // namespace benri::mime
