/*
 * Holds benri-cli's command table and parses the command line against it. Each command is a Spec
 * of its own structure type: help words, options whose apply functions fill the structure, and an
 * operands check run once every option is applied. parseWith walks the arguments against a Spec,
 * filling a copy of its start value, and gives a Command, a Print of the help, or a UsageError.
 * commands() wraps every Spec in a type-erased Entry, so Parse, MainHelp and CommandSummaries (the
 * bash completion) all read one list. Help words are kept in English and put through Tr only when
 * said.
 */
#include "options.h"

#include "charset/utf8.h"
#include "messages/messages.h"

#include <functional>
#include <limits>

namespace benri::cli {
namespace {

// The line ends in a line feed because a Print's text is written exactly as held.
constexpr const char *kVersionLine = "benri-cli " BENRI_VERSION "\n";

// Words of the help: written in English, with the values they hold apart,
// and said in the language spoken.
struct Words
{
    const char *english = nullptr;
    std::vector<std::string> values = {};

    // The English is translated first and the values filled in after, so numbers such as password
    // lengths never enter the text looked up; each call says it in the language spoken at that
    // moment.
    std::string said() const
    {
        // Fill takes string_views, which point into values and stay valid for this call.
        const std::vector<std::string_view> views(values.begin(), values.end());
        return Fill(Tr(english), views);
    }
};

// One option of a command, and what it does to the command's structure.
// `apply` is given the value (empty for a switch) and returns an error, or
// nothing when the value is good.
template <typename T>
struct Option
{
    char shortName; // 0 for none
    const char *longName;
    std::string valueName; // empty for a switch
    Words help;
    // A null apply marks the help option: parseWith sets its help flag instead of calling it, and
    // helpOption is the only option that leaves it null.
    std::function<std::optional<std::string>(T &, const std::string &)> apply;
    // What the value completes to: one of these, or a file with one of
    // these endings ("png|svg"); neither where any value will do.
    std::vector<std::string> choices = {};
    std::string files = {};
};

// A command: its help, its options, and what it makes of its operands.
template <typename T>
struct Spec
{
    const char *name;
    const char *usage;   // what follows the command's name
    Words summary;       // one line: the command's line in the main help too
    std::vector<Words> details; // paragraphs after the summary
    std::vector<Option<T>> options;
    // Given every operand once all options are applied, so it can check them against the options;
    // when null, the command takes no operands and the first one is reported as extra.
    std::function<std::optional<std::string>(T &, std::vector<std::string> &)> operands;
    bool fileOperands = false; // whether operands name files
    // Whether an argument such as "-1700000000" is an operand (text), not options.
    bool negativeNumbersAreText = false;
    // The structure before any option is applied.
    T start = {};
};

// A whole number from `low` to `high`, written in decimal digits alone.
std::optional<std::int64_t> number(const std::string &text, std::int64_t low, std::int64_t high)
{
    // Digits only, at most 19 (the length of the int64 maximum): "", "-5", "+5" and " 5" are all
    // refused, while leading zeros are read, so "007" is 7.
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (text.size() == 19 && text > "9223372036854775807")
        return std::nullopt;
    // Out of range is refused like a non-number: number("0", 1, 1000000000) gives nothing.
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<std::string> checkedText(const std::string &text, const char *what)
{
    const Utf8Check check = CheckUtf8(text.data(), text.size());
    if (check.valid == text.size())
        return std::nullopt;
    // valid is below size here, so text[valid] is the first bad byte; the message starts with what
    // was checked, as in "PATTERN: ...".
    return std::string(what) + ": " + InvalidUtf8Message(check.valid, static_cast<unsigned char>(text[check.valid]));
}

std::string joined(const std::vector<std::string> &words, const char *between = " ")
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i ? between : "") + words[i];
    return text;
}

std::string extraOperand(const std::string &operand)
{
    return Tr("extra operand '%s'", {operand});
}

// At most one FILE.
std::optional<std::string> oneInput(InputFile &input, std::vector<std::string> &operands)
{
    // With two or more operands the second is named as extra; with none the path stays as start
    // left it, empty, which Input reads as standard input.
    if (operands.size() > 1)
        return extraOperand(operands[1]);
    if (!operands.empty())
        input.path = operands[0];
    return std::nullopt;
}

template <typename T>
Option<T> helpOption()
{
    // Takes no value, and its null apply is what parseWith reads as asking for help.
    return {'h', "help", {}, {TrLater("Show this help.")}, nullptr};
}

template <typename T>
std::string helpOf(const Spec<T> &spec)
{
    std::string text = Tr("Usage: benri-cli %1$s %2$s", {spec.name, Tr(spec.usage)}) + "\n" + spec.summary.said() + "\n";
    for (const Words &paragraph : spec.details)
        text += paragraph.said() + "\n";
    text += std::string("\n") + Tr("Options:") + "\n";
    for (const Option<T> &option : spec.options) {
        std::string left;
        if (option.shortName)
            left += std::string("-") + option.shortName + ", ";
        left += std::string("--") + option.longName;
        if (!option.valueName.empty())
            left += " " + option.valueName;
        // The option column is padded to 26 characters so the texts line up: "-l, --length LENGTH"
        // (19) gets seven spaces; a longer column is not cut, and its text follows after two
        // spaces.
        if (left.size() < 26)
            left.resize(26, ' ');
        text += "  " + left + "  " + option.help.said() + "\n";
    }
    return text;
}

template <typename T>
std::variant<Command, UsageError> parseWith(const Spec<T> &spec, const std::vector<std::string> &arguments)
{
    // Each parse works on a copy of spec.start, so the Spec itself never changes and defaults such
    // as the codec kind come from it.
    T command = spec.start;
    std::vector<std::string> operands;
    // Every usage error names the command and points to that command's own --help.
    auto error = [&](const std::string &message) {
        return UsageError{std::string(spec.name) + ": " + message + "\n" + Tr("Try \"benri-cli %s --help\".", {spec.name})};
    };
    bool optionsEnded = false;
    bool help = false;
    // An option's error carries its long name even when it was given by letter: "-l x" in password
    // reports "--length: ...".
    auto use = [&](const Option<T> &option, const std::string &value) -> std::optional<std::string> {
        if (!option.apply) {
            help = true;
            return std::nullopt;
        }
        if (std::optional<std::string> why = option.apply(command, value))
            return std::string("--") + option.longName + ": " + *why;
        return std::nullopt;
    };
    // arguments[0] is the command's name, as Parse passes it, so parsing starts at 1.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string &word = arguments[i];
        // A word is an operand after "--", when it is "-" or a single character, when it does not
        // start with "-", or, where negative numbers are text, when a digit follows the dash:
        // "-1700000000" in unixtime is text, not switches.
        if (optionsEnded || word == "-" || word.size() < 2 || word[0] != '-'
            || (spec.negativeNumbersAreText && word[1] >= '0' && word[1] <= '9')) {
            operands.push_back(word);
            continue;
        }
        // "--" gets here because its second character is not a digit; it is dropped and every
        // later word is an operand.
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word[1] == '-') { // --name or --name=value
            const std::string::size_type equals = word.find('=');
            // Names must match whole, with no abbreviations: "--wrap=8" gives the name "wrap" and
            // the value "8".
            const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const Option<T> *found = nullptr;
            // The last option with the name wins.
            for (const Option<T> &option : spec.options)
                if (name == option.longName)
                    found = &option;
            if (!found)
                return error(Tr("unknown option --%s", {name}));
            std::string value;
            // A value is either "=value" or the next argument, taken even when it starts with "-":
            // "--wrap -1" passes "-1" on, where number refuses it.
            if (!found->valueName.empty()) {
                if (equals != std::string::npos)
                    value = word.substr(equals + 1);
                else if (i + 1 < arguments.size())
                    value = arguments[++i];
                else
                    return error(Tr("--%1$s needs a value (%2$s)", {name, found->valueName}));
            } else if (equals != std::string::npos) {
                // A switch given a value is an error, "--decode=yes" included.
                return error(Tr("--%s takes no value", {name}));
            }
            if (std::optional<std::string> why = use(*found, value))
                return error(*why);
            continue;
        }
        // -abc: switches run together; one that takes a value takes the
        // rest of the word, or the next argument.
        for (std::size_t j = 1; j < word.size(); ++j) {
            const Option<T> *found = nullptr;
            for (const Option<T> &option : spec.options)
                if (option.shortName && option.shortName == word[j])
                    found = &option;
            const std::string letter(1, word[j]);
            if (!found)
                return error(Tr("unknown option -%s", {letter}));
            std::string value;
            if (!found->valueName.empty()) {
                if (j + 1 < word.size())
                    value = word.substr(j + 1);
                else if (i + 1 < arguments.size())
                    value = arguments[++i];
                else
                    return error(Tr("-%1$s needs a value (%2$s)", {letter, found->valueName}));
                // Moving j to the word's end stops the cluster: nothing after a value-taking
                // letter is read as a switch.
                j = word.size();
            }
            if (std::optional<std::string> why = use(*found, value))
                return error(*why);
        }
    }
    // Help is answered after every argument is read but before the operands are checked, so "regex
    // --help" prints help though no PATTERN is given; a bad option anywhere still gives its error
    // instead.
    if (help)
        return Command{Print{helpOf(spec)}};
    if (spec.operands) {
        if (std::optional<std::string> why = spec.operands(command, operands))
            return error(*why);
    } else if (!operands.empty()) {
        // With no operands function, any operand is extra and the first one is named.
        return error(extraOperand(operands[0]));
    }
    return Command{std::move(command)};
}

// The character sets --charset names, each under the names it answers to:
// the first is the one the help and the completion give. "auto" (no set)
// is the guess, for decoding alone.
struct CharsetName
{
    // Every spelling is lower case, and charsetNamed lowers the value before comparing, so
    // "Shift_JIS" and "EUC-JP" both match.
    std::vector<std::string> names;
    std::optional<TextCharset> charset;
};

const std::vector<CharsetName> &charsetNames()
{
    static const std::vector<CharsetName> names = {
        {{"utf8", "utf-8"}, TextCharset::Utf8},
        {{"sjis", "shift_jis", "shiftjis"}, TextCharset::ShiftJis},
        {{"euc-jp", "eucjp", "euc_jp"}, TextCharset::EucJp},
        {{"iso-2022-jp", "iso2022jp", "jis"}, TextCharset::Iso2022Jp},
        {{"auto"}, std::nullopt},
    };
    return names;
}

// Only the first spelling of each set is listed; with guess, "auto" comes last: "utf8, sjis,
// euc-jp, iso-2022-jp, auto".
std::vector<std::string> charsetChoices(bool guess)
{
    std::vector<std::string> first;
    for (const CharsetName &charset : charsetNames())
        if (guess || charset.charset)
            first.push_back(charset.names.front());
    return first;
}

// The set `value` names (none for "auto", where `guess` allows it).
std::optional<std::string> charsetNamed(const std::string &value, bool guess, std::optional<TextCharset> &charset)
{
    std::string name;
    // Only ASCII A to Z are lowered; every other byte is compared as it stands.
    for (const char c : value)
        name += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const CharsetName &known : charsetNames()) {
        // Where guessing is not allowed, "auto" is never matched, and the error lists the sets
        // without it.
        if (!guess && !known.charset)
            continue;
        for (const std::string &spelling : known.names) {
            if (name == spelling) {
                // For "auto" this sets charset to no set at all, which the codec option reads as
                // the guess.
                charset = known.charset;
                return std::nullopt;
            }
        }
    }
    return Tr("\"%1$s\" is not one of the character sets (%2$s)", {value, joined(charsetChoices(guess), ", ")});
}

Option<CodecCommand> codecCharsetOption()
{
    return {0,
            "charset",
            joined(charsetChoices(true), "|"),
            {TrLater("Work on text in this character set rather than on bytes as they are (see above).")},
            [](CodecCommand &c, const std::string &v) {
                std::optional<std::string> why = charsetNamed(v, true, c.charset);
                // Both fields are set on every --charset, so the last one given wins: "--charset
                // auto --charset sjis" leaves guessCharset false.
                c.guessCharset = !why && !c.charset;
                return why;
            },
            charsetChoices(true)};
}

template <typename T>
Option<T> decodeOption()
{
    // One switch shared by the codecs and mime, whose structures both have a decode field.
    return {'d', "decode", {}, {TrLater("Decode.")}, [](T &c, const std::string &) {
                c.decode = true;
                return std::optional<std::string>();
            }};
}

template <typename T>
auto flag(bool T::*member)
{
    // Makes a switch from a bool member: "--upper" on password sets PasswordCommand::upper.
    return [member](T &c, const std::string &) {
        c.*member = true;
        return std::optional<std::string>();
    };
}

std::string decimal(std::int64_t value)
{
    return std::to_string(value);
}

// Password has no operands function, so any operand is an extra operand; the length's range and
// default come from the password library's constants, and help and check use the same ones.
const Spec<PasswordCommand> kPassword{
    "password",
    TrLater("[options]"),
    {TrLater("Generate passwords from the window's character pools.")},
    {},
    {{'l', "length", "LENGTH",
      {TrLater("Characters in each password, %1$s to %2$s (%3$s)."),
       {decimal(kShortestPassword), decimal(kLongestPassword), decimal(kFirstPasswordLength)}},
      [](PasswordCommand &c, const std::string &v) -> std::optional<std::string> {
          const std::optional<std::int64_t> n = number(v, kShortestPassword, kLongestPassword);
          if (!n)
              return Tr("give a number from %1$s to %2$s", {decimal(kShortestPassword), decimal(kLongestPassword)});
          c.length = int(*n);
          return std::nullopt;
      }},
     {0, "upper", {}, {TrLater("Use upper-case letters.")}, flag(&PasswordCommand::upper)},
     {0, "lower", {}, {TrLater("Use lower-case letters.")}, flag(&PasswordCommand::lower)},
     {0, "digits", {}, {TrLater("Use digits.")}, flag(&PasswordCommand::digits)},
     {0, "symbols", {}, {TrLater("Use symbols.")}, flag(&PasswordCommand::symbols)},
     {0, "exclude-similar", {}, {TrLater("Leave out characters that look alike (0 O, 1 l I ...).")},
      flag(&PasswordCommand::excludeSimilar)},
     {'n', "count", "COUNT", {TrLater("How many passwords, one a line, 1 to 1000000000 (1).")},
      [](PasswordCommand &c, const std::string &v) -> std::optional<std::string> {
          // The count is checked here, from 1 to 1000000000, and kept as an int64.
          const std::optional<std::int64_t> n = number(v, 1, 1000000000);
          if (!n)
              return Tr("give a number from %1$s to %2$s", {"1", "1000000000"});
          c.count = *n;
          return std::nullopt;
      }},
     helpOption<PasswordCommand>()},
    nullptr,
};

// How the codecs treat text in a character set, said in each one's help.
const Words kCharsetNote{
    TrLater("With --charset, text to encode must be UTF-8 (the offset of a byte that is not is\n"
            "named) and is encoded in the set (ISO-2022-JP ends in ASCII, half-width katakana\n"
            "become full-width; a character the set cannot hold is an error that names it);\n"
            "decoded bytes are read in the set and written as UTF-8, and in every set each run\n"
            "of bytes that makes no character becomes U+FFFD, as browsers read them. Decoding,\n"
            "--charset auto guesses UTF-8, Shift_JIS, EUC-JP or ISO-2022-JP from the bytes and\n"
            "names the guess on standard error.")};

// A codec command: its own paragraphs and options between -d and --charset;
// each reads one FILE.
Spec<CodecCommand> codecSpec(const char *name, CodecCommand::Codec which, Words summary, std::vector<Words> details,
                             std::vector<Option<CodecCommand>> own = {})
{
    // This is also the order the help lists them in: -d first, the command's own options, then
    // --charset and -h.
    std::vector<Option<CodecCommand>> options{decodeOption<CodecCommand>()};
    options.insert(options.end(), own.begin(), own.end());
    options.push_back(codecCharsetOption());
    options.push_back(helpOption<CodecCommand>());
    // start carries the codec kind, so one parser and one set of options serve base64, uri and
    // base32.
    CodecCommand start;
    start.codec = which;
    return {name,
            TrLater("[options] [FILE]"),
            std::move(summary),
            std::move(details),
            std::move(options),
            [](CodecCommand &c, std::vector<std::string> &operands) -> std::optional<std::string> {
                // The check runs after all options, so -d may come before or after "--charset
                // auto"; encoding with auto is refused, since auto only guesses the set of decoded
                // text.
                if (c.guessCharset && !c.decode)
                    return Tr("--charset auto guesses the set of decoded text; to encode, name the set");
                return oneInput(c.input, operands);
            },
            true,
            false,
            start};
}

const Spec<CodecCommand> kBase64 = codecSpec(
    "base64", CodecCommand::Codec::Base64,
    {TrLater("Base64-encode FILE (or standard input) in lines of %s columns, or decode it leniently."),
     {decimal(kBase64LineWidth)}},
    {{TrLater("Each line ends with a line feed; with -w 0 the text is one line with no line feed,\n"
              "as base64 -w 0 writes it. Decoding skips line breaks and every other character\n"
              "outside the alphabet, reads \"-\" and \"_\" as \"+\" and \"/\", and needs no padding.\n"
              "Large inputs are streamed, whatever the line width.")},
     kCharsetNote},
    {{'w', "wrap", "COLS",
      {TrLater("Columns a line when encoding, 0 for one line without a line feed (%s)."), {decimal(kBase64LineWidth)}},
      [](CodecCommand &c, const std::string &v) -> std::optional<std::string> {
          // Any width from 0 to the int64 maximum is accepted, 0 being one line without a line
          // feed.
          const std::optional<std::int64_t> n = number(v, 0, std::numeric_limits<std::int64_t>::max());
          if (!n)
              return Tr("give a number of columns from 0 (one line) to %s", {decimal(std::numeric_limits<std::int64_t>::max())});
          c.wrap = *n;
          return std::nullopt;
      }}});

// uri and base32 have no options of their own: only -d, --charset and -h.
const Spec<CodecCommand> kUri = codecSpec(
    "uri", CodecCommand::Codec::Uri,
    {TrLater("Percent-encode FILE (or standard input) as a URI component, or decode it.")},
    {{TrLater("Encoding ends the text with a line feed; decoding leaves out one line ending\n"
              "(LF or CR LF) at the very end, so that decoding what was encoded gives the\n"
              "bytes back. Large inputs are streamed.")},
     kCharsetNote,
     {TrLater("Decoding with --charset, the characters that are not escapes are encoded in\n"
              "the set before the escapes' bytes join them, so that \"あ%%82%%A0\" is \"ああ\" in sjis\n"
              "(with auto they stay as they are, UTF-8).")}});

const Spec<CodecCommand> kBase32 = codecSpec(
    "base32", CodecCommand::Codec::Base32,
    {TrLater("Base32-encode FILE (or standard input), without padding, or decode it (RFC 4648).")},
    {{TrLater("Encoding ends the text with a line feed. Decoding reads padded and unpadded text,\n"
              "skips line breaks, spaces and tabs, and reads lower-case letters as upper-case;\n"
              "any other character, and a last group too short to hold a byte, is an error that\n"
              "names its offset. Large inputs are streamed.")},
     kCharsetNote});

// mime's --charset has no "auto": charsetNamed is called with guess false, and its value name and
// completion list leave auto out too.
const Spec<MimeCommand> kMime{
    "mime",
    TrLater("[options] [FILE]"),
    {TrLater("Encode FILE (or standard input) as a mail header value of B encoded-words, or decode one.")},
    {{TrLater("The whole input is read first. Encoding, the input is one value: one line ending\n"
              "(LF or CR LF) at its very end is left out. The words hold whole characters (in\n"
              "ISO-2022-JP each ends in ASCII), in lines of at most 76 characters folded with a\n"
              "line feed and a space; a line feed ends the value. A character the set cannot\n"
              "hold, and a byte that is not UTF-8, is an error that names it.")},
     {TrLater("Decoding reads B and Q words, each in its own charset (UTF-8, US-ASCII,\n"
              "ISO-8859-1, Shift_JIS or CP932, EUC-JP, ISO-2022-JP), joins adjacent words of one\n"
              "charset before reading them, and keeps the text between words. An unknown charset,\n"
              "or bytes the charset does not read, is an error that names the word; nothing is\n"
              "written then.")}},
    {decodeOption<MimeCommand>(),
     {0, "charset", joined(charsetChoices(false), "|"), {TrLater("The charset of the words made when encoding (utf8).")},
      [](MimeCommand &c, const std::string &v) { return charsetNamed(v, false, c.charset); },
      charsetChoices(false)},
     helpOption<MimeCommand>()},
    [](MimeCommand &c, std::vector<std::string> &operands) -> std::optional<std::string> {
        // Decoding with a named set is refused, since each encoded word names its own charset.
        if (c.decode && c.charset)
            return Tr("decoding reads each word in the charset it names; --charset is for encoding");
        return oneInput(c.input, operands);
    },
    true,
};

const Spec<RegexCommand> kRegex{
    "regex",
    TrLater("[options] PATTERN [FILE]"),
    {TrLater("Print the first match of PATTERN in FILE (or standard input), or NOT MATCH.")},
    {{TrLater("The whole input is read first (a pattern may span lines); it takes about three\n"
              "times its size in memory. Matches are printed as they are found. Input that is\n"
              "not UTF-8 is an error that names the offset of its first bad byte.\n"
              "Exit status: 0 for a match, 1 for none, 2 for an error.")}},
    {{'a', "all", {}, {TrLater("Print every match, one a line.")}, flag(&RegexCommand::all)},
     {'g', "groups", {}, {TrLater("After each match, print its groups: number, tab, text.")}, flag(&RegexCommand::groups)},
     helpOption<RegexCommand>()},
    [](RegexCommand &c, std::vector<std::string> &operands) -> std::optional<std::string> {
        // The first operand is always PATTERN; a pattern starting with "-" must follow "--", as in
        // "regex -- -x", since negative numbers are not text here and "-5" is read as an unknown
        // switch.
        if (operands.empty())
            return Tr("give a PATTERN");
        if (operands.size() > 2)
            return extraOperand(operands[2]);
        // The pattern is checked for UTF-8 here, before any input is read, and the error names
        // PATTERN and the byte's offset.
        if (std::optional<std::string> why = checkedText(operands[0], "PATTERN"))
            return why;
        c.pattern = operands[0];
        if (operands.size() == 2)
            c.input.path = operands[1];
        return std::nullopt;
    },
    true,
};

// fileOperands is false and negativeNumbersAreText true: the completion offers no files, and
// "-1700000000" is taken as text.
const Spec<UnixtimeCommand> kUnixtime{
    "unixtime",
    TrLater("[TEXT]"),
    {TrLater("Convert the first ten-digit number in TEXT (or standard input) with date.")},
    {{TrLater("Standard input is read whole first. Text that is not UTF-8 is an error that\n"
              "names the offset of its first bad byte. When date fails or prints nothing,\n"
              "its own message is shown and the exit status is 2.")}},
    {helpOption<UnixtimeCommand>()},
    [](UnixtimeCommand &c, std::vector<std::string> &operands) -> std::optional<std::string> {
        // With no operand, text stays empty and the command reads standard input; several are
        // joined by spaces, so "unixtime at 1700000000" gives "at 1700000000".
        if (operands.empty())
            return std::nullopt;
        std::string text = joined(operands);
        if (std::optional<std::string> why = checkedText(text, "TEXT"))
            return why;
        c.text = std::move(text);
        return std::nullopt;
    },
    false,
    true,
};

// --output completes to files ending in png or svg; --scale and TEXT complete to nothing.
const Spec<QrCommand> kQr{
    "qr",
    TrLater("[options] TEXT"),
    {TrLater("Make the QR code of TEXT: a PNG or SVG file, blocks in a terminal, or a PNG down a pipe.")},
    {{TrLater("TEXT that is not UTF-8 is an error that names the offset of its first bad byte.")}},
    {{'o', "output", "FILE", {TrLater("Write to FILE.png or FILE.svg.")},
      [](QrCommand &c, const std::string &v) -> std::optional<std::string> {
          c.output = v;
          return std::nullopt;
      },
      {},
      "png|svg"},
     {0, "scale", "N",
      {TrLater("Pixels a module in the PNG, %1$s to %2$s; without it, enlarged to 1024 pixels or more. "
               "Pictures over 8192 pixels a side are refused."),
       {"1", decimal(QrCommand::kLargestScale)}},
      [](QrCommand &c, const std::string &v) -> std::optional<std::string> {
          const std::optional<std::int64_t> n = number(v, 1, QrCommand::kLargestScale);
          if (!n)
              return Tr("give a whole number of pixels from %1$s to %2$s", {"1", decimal(QrCommand::kLargestScale)});
          c.scale = int(*n);
          return std::nullopt;
      }},
     helpOption<QrCommand>()},
    [](QrCommand &c, std::vector<std::string> &operands) -> std::optional<std::string> {
        if (operands.empty())
            return Tr("give the TEXT to encode");
        // Operands are joined with single spaces into one TEXT, so "qr hello world" encodes "hello
        // world".
        std::string text = joined(operands);
        if (std::optional<std::string> why = checkedText(text, "TEXT"))
            return why;
        c.text = std::move(text);
        // Compares the ending with ASCII letters folded to lower case, so "Site.PNG" passes.
        const auto endsWith = [&](const char *suffix) {
            const std::string tail(suffix);
            if (c.output.size() < tail.size())
                return false;
            for (std::size_t i = 0; i < tail.size(); ++i) {
                char a = c.output[c.output.size() - tail.size() + i];
                if (a >= 'A' && a <= 'Z')
                    a = char(a - 'A' + 'a');
                if (a != tail[i])
                    return false;
            }
            return true;
        };
        // An empty output is allowed (the code goes to the terminal or down a pipe); any other
        // name must end in .png or .svg.
        if (!c.output.empty() && !endsWith(".png") && !endsWith(".svg"))
            return std::string("--output: ") + Tr("the file's name must end in .png or .svg");
        return std::nullopt;
    },
};

// A command as the table holds it, whatever its structure.
struct Entry
{
    // Erases the structure type, so Specs of different commands share one table.
    const char *name;
    std::function<std::string()> summary;
    std::function<std::variant<Command, UsageError>(const std::vector<std::string> &)> parse;
    std::function<CommandSummary()> completion;
};

template <typename T>
Entry entry(const Spec<T> &spec)
{
    // The lambdas hold references to the Spec, which are valid because the Specs are
    // namespace-scope constants that live for the whole program.
    return {
        spec.name,
        [&spec] { return spec.summary.said(); },
        [&spec](const std::vector<std::string> &arguments) { return parseWith(spec, arguments); },
        [&spec] {
            // takesValue is whether the option has a value name; choices and file endings pass to
            // the completion as they are.
            CommandSummary summary{spec.name, {}, spec.fileOperands};
            for (const Option<T> &option : spec.options)
                summary.options.push_back(
                    {option.shortName, option.longName, !option.valueName.empty(), option.choices, option.files});
            return summary;
        },
    };
}

// Every command of benri-cli, in the order the main help lists them: a
// command is added here, and the parser, the help and the completion have it.
const std::vector<Entry> &commands()
{
    // Built on the first call, and the same table serves the parser, the main help and the
    // completion.
    static const std::vector<Entry> table = {
        entry(kPassword), entry(kBase64), entry(kUri), entry(kBase32), entry(kMime), entry(kRegex), entry(kUnixtime), entry(kQr),
    };
    return table;
}

} // namespace

std::string MainHelp()
{
    std::string text = Tr("Usage: benri-cli COMMAND [options] [arguments]") + std::string("\n")
        + Tr("The six tools of the benri window on the command line: the same pools, codecs\n"
             "(UTF-8, the web's Shift_JIS, EUC-JP or ISO-2022-JP), mail header values,\n"
             "regular expressions, time conversion and QR codes. Input comes from FILE, or\n"
             "from standard input when none is given. The codecs stream inputs of any size;\n"
             "mime, regex and unixtime read their whole input first.")
        + "\n\n" + Tr("Commands:") + "\n";
    for (const Entry &command : commands()) {
        std::string left = command.name;
        // Names are padded to 9 columns; the longest, "password" and "unixtime", are 8.
        left.resize(9, ' ');
        text += "  " + left + "  " + command.summary() + "\n";
    }
    text += std::string("\n") + Tr("Options:") + "\n" + "  -h, --help     "
        + Tr("Show this help; \"benri-cli COMMAND --help\" for a command's.") + "\n" + "  --version      "
        + Tr("Show the version.") + "\n\n" + Tr("Exit status: 0 on success, 2 on any error (regex: 1 when nothing matches).")
        + "\n\n" + Tr("Examples:") + "\n"
        + "  benri-cli base64 --charset sjis notes.txt\n"
          "  benri-cli base64 -d --charset auto attachment.b64\n"
          "  benri-cli mime --charset iso-2022-jp subject.txt\n"
          "  echo 'id=12345 at 1700000000' | benri-cli regex -a '[0-9]+'\n"
          "  benri-cli qr -o site.png https://example.com/\n";
    return text;
}

std::variant<Command, UsageError> Parse(const std::vector<std::string> &arguments)
{
    // arguments[0] is the program; the command is arguments[1], and with none the usage error
    // carries the whole main help.
    const std::string name = arguments.size() > 1 ? arguments[1] : std::string();
    if (name.empty())
        return UsageError{Tr("no COMMAND given") + std::string("\n\n") + MainHelp()};
    // -h, --help and --version are recognised only as the first word; after a command's name,
    // --help is that command's own.
    if (name == "-h" || name == "--help")
        return Command{Print{MainHelp()}};
    if (name == "--version")
        return Command{Print{kVersionLine}};
    // rest still starts with the command's name, which parseWith skips by starting at 1.
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    for (const Entry &command : commands())
        if (name == command.name)
            return command.parse(rest);
    return UsageError{Tr("\"%s\" is not a command; \"benri-cli --help\" lists them", {name})};
}

std::vector<CommandSummary> CommandSummaries()
{
    // One summary for each command, in table order, for the bash completion.
    std::vector<CommandSummary> summaries;
    for (const Entry &command : commands())
        summaries.push_back(command.completion());
    return summaries;
}

} // namespace benri::cli
