#include "options.h"

#include "charset/utf8.h"

#include <functional>
#include <limits>

namespace benri::cli {
namespace {

constexpr const char *kVersionLine = "benri-cli " BENRI_VERSION "\n";

// One option of a command, and what it does to the command's structure.
// `apply` is given the value (empty for a switch) and returns an error, or
// nothing when the value is good.
template <typename T>
struct Option
{
    char shortName; // 0 for none
    const char *longName;
    const char *valueName; // nullptr for a switch
    const char *help;
    std::function<std::optional<std::string>(T &, const std::string &)> apply;
};

// A command: its help, its options, and what it makes of its operands.
template <typename T>
struct Spec
{
    const char *name;
    const char *usage;
    const char *summary; // first line: the one-line summary in the main help
    std::vector<Option<T>> options;
    std::function<std::optional<std::string>(T &, std::vector<std::string> &)> operands;
    // Whether an argument such as "-1700000000" is an operand (text), not options.
    bool negativeNumbersAreText = false;
    // The structure before any option is applied.
    T start = {};
};

// A whole number from `low` to `high`, written in decimal digits alone.
std::optional<std::int64_t> number(const std::string &text, std::int64_t low, std::int64_t high)
{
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
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<std::string> checkedText(const std::string &text, const char *what)
{
    const Utf8Check check = CheckUtf8(text.data(), text.size());
    if (check.valid == text.size())
        return std::nullopt;
    return std::string(what) + ": " + InvalidUtf8Message(check.valid, static_cast<unsigned char>(text[check.valid]));
}

std::string joined(const std::vector<std::string> &words)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i ? " " : "") + words[i];
    return text;
}

// At most one FILE.
std::optional<std::string> oneInput(InputFile &input, std::vector<std::string> &operands)
{
    if (operands.size() > 1)
        return "extra operand '" + operands[1] + "'";
    if (!operands.empty())
        input.path = operands[0];
    return std::nullopt;
}

template <typename T>
Option<T> helpOption()
{
    return {'h', "help", nullptr, "Show this help.", nullptr};
}

template <typename T>
std::string helpOf(const Spec<T> &spec)
{
    std::string text = std::string("Usage: benri-cli ") + spec.name + " " + spec.usage + "\n" + spec.summary + "\n\nOptions:\n";
    for (const Option<T> &option : spec.options) {
        std::string left;
        if (option.shortName)
            left += std::string("-") + option.shortName + ", ";
        left += std::string("--") + option.longName;
        if (option.valueName)
            left += std::string(" ") + option.valueName;
        if (left.size() < 26)
            left.resize(26, ' ');
        text += "  " + left + "  " + option.help + "\n";
    }
    return text;
}

template <typename T>
std::variant<Command, UsageError> parseWith(const Spec<T> &spec, const std::vector<std::string> &arguments)
{
    T command = spec.start;
    std::vector<std::string> operands;
    const std::string again = std::string("\nTry \"benri-cli ") + spec.name + " --help\".";
    auto error = [&](const std::string &message) { return UsageError{std::string(spec.name) + ": " + message + again}; };
    bool optionsEnded = false;
    bool help = false;
    auto use = [&](const Option<T> &option, const std::string &value) -> std::optional<std::string> {
        if (!option.apply) {
            help = true;
            return std::nullopt;
        }
        if (std::optional<std::string> why = option.apply(command, value))
            return std::string("--") + option.longName + ": " + *why;
        return std::nullopt;
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string &word = arguments[i];
        if (optionsEnded || word == "-" || word.size() < 2 || word[0] != '-'
            || (spec.negativeNumbersAreText && word[1] >= '0' && word[1] <= '9')) {
            operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word[1] == '-') { // --name or --name=value
            const std::string::size_type equals = word.find('=');
            const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const Option<T> *found = nullptr;
            for (const Option<T> &option : spec.options)
                if (name == option.longName)
                    found = &option;
            if (!found)
                return error("unknown option --" + name);
            std::string value;
            if (found->valueName) {
                if (equals != std::string::npos)
                    value = word.substr(equals + 1);
                else if (i + 1 < arguments.size())
                    value = arguments[++i];
                else
                    return error("--" + name + " needs a value (" + found->valueName + ")");
            } else if (equals != std::string::npos) {
                return error("--" + name + " takes no value");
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
            if (!found)
                return error(std::string("unknown option -") + word[j]);
            std::string value;
            if (found->valueName) {
                if (j + 1 < word.size())
                    value = word.substr(j + 1);
                else if (i + 1 < arguments.size())
                    value = arguments[++i];
                else
                    return error(std::string("-") + word[j] + " needs a value (" + found->valueName + ")");
                j = word.size();
            }
            if (std::optional<std::string> why = use(*found, value))
                return error(*why);
        }
    }
    if (help)
        return Command{Print{helpOf(spec)}};
    if (spec.operands) {
        if (std::optional<std::string> why = spec.operands(command, operands))
            return error(*why);
    } else if (!operands.empty()) {
        return error("extra operand '" + operands[0] + "'");
    }
    return Command{std::move(command)};
}

std::optional<std::string> setCharset(Charset &charset, const std::string &value)
{
    std::string name;
    for (const char c : value)
        name += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name == "utf8" || name == "utf-8")
        charset = Charset::Utf8;
    else if (name == "sjis" || name == "shift_jis" || name == "shiftjis")
        charset = Charset::ShiftJis;
    else
        return "\"" + value + "\" is not utf8 or sjis";
    return std::nullopt;
}

template <typename T>
Option<T> charsetOption()
{
    return {0, "charset", "utf8|sjis",
            "Work on text in this character set rather than on bytes as they are (see above).",
            [](T &c, const std::string &v) { return setCharset(c.charset, v); }};
}

template <typename T>
Option<T> decodeOption()
{
    return {'d', "decode", nullptr, "Decode.", [](T &c, const std::string &) {
                c.decode = true;
                return std::optional<std::string>();
            }};
}

template <typename T>
auto flag(bool T::*member)
{
    return [member](T &c, const std::string &) {
        c.*member = true;
        return std::optional<std::string>();
    };
}

const Spec<PasswordCommand> kPassword{
    "password",
    "[options]",
    "Generate passwords from the window's character pools.",
    {{'l', "length", "LENGTH", "Characters in each password, 8 to 256 (63).",
      [](PasswordCommand &c, const std::string &v) -> std::optional<std::string> {
          const std::optional<std::int64_t> n = number(v, 8, 256);
          if (!n)
              return "give a number from 8 to 256";
          c.length = int(*n);
          return std::nullopt;
      }},
     {0, "upper", nullptr, "Use upper-case letters.", flag(&PasswordCommand::upper)},
     {0, "lower", nullptr, "Use lower-case letters.", flag(&PasswordCommand::lower)},
     {0, "digits", nullptr, "Use digits.", flag(&PasswordCommand::digits)},
     {0, "symbols", nullptr, "Use symbols.", flag(&PasswordCommand::symbols)},
     {0, "exclude-similar", nullptr, "Leave out characters that look alike (0 O, 1 l I ...).",
      flag(&PasswordCommand::excludeSimilar)},
     {'n', "count", "COUNT", "How many passwords, one a line, 1 to 1000000000 (1).",
      [](PasswordCommand &c, const std::string &v) -> std::optional<std::string> {
          const std::optional<std::int64_t> n = number(v, 1, 1000000000);
          if (!n)
              return "give a number from 1 to 1000000000";
          c.count = *n;
          return std::nullopt;
      }},
     helpOption<PasswordCommand>()},
    nullptr,
};

// How the codecs treat text in a character set, said in each one's help.
#define BENRI_CHARSET_NOTE                                                                  \
    "\nWith --charset, text to encode must be UTF-8 (the offset of a byte that is not is\n"  \
    "named) and is encoded in the set; decoded bytes are read in the set and written as\n"  \
    "UTF-8, and in either set each run of bytes that makes no character becomes U+FFFD,\n"   \
    "as browsers read them."

CodecCommand codec(CodecCommand::Codec which)
{
    CodecCommand c;
    c.codec = which;
    return c;
}

std::optional<std::string> codecInput(CodecCommand &c, std::vector<std::string> &operands)
{
    return oneInput(c.input, operands);
}

const Spec<CodecCommand> kBase64{
    "base64",
    "[options] [FILE]",
    "Base64-encode FILE (or standard input) in lines of 76 columns, or decode it leniently.\n"
    "Each line ends with a line feed; with -w 0 the text is one line with no line feed,\n"
    "as base64 -w 0 writes it. Decoding skips line breaks and every other character\n"
    "outside the alphabet, reads \"-\" and \"_\" as \"+\" and \"/\", and needs no padding.\n"
    "Large inputs are streamed, whatever the line width." BENRI_CHARSET_NOTE,
    {decodeOption<CodecCommand>(),
     {'w', "wrap", "COLS", "Columns a line when encoding, 0 for one line without a line feed (76).",
      [](CodecCommand &c, const std::string &v) -> std::optional<std::string> {
          const std::optional<std::int64_t> n = number(v, 0, std::numeric_limits<std::int64_t>::max());
          if (!n)
              return "give a number of columns from 0 (one line) to 9223372036854775807";
          c.wrap = *n;
          return std::nullopt;
      }},
     charsetOption<CodecCommand>(), helpOption<CodecCommand>()},
    codecInput,
    false,
    codec(CodecCommand::Codec::Base64),
};

const Spec<CodecCommand> kUri{
    "uri",
    "[options] [FILE]",
    "Percent-encode FILE (or standard input) as a URI component, or decode it.\n"
    "Encoding ends the text with a line feed; decoding leaves out one line ending\n"
    "(LF or CR LF) at the very end, so that decoding what was encoded gives the\n"
    "bytes back. Large inputs are streamed." BENRI_CHARSET_NOTE
    " Decoding with --charset, the characters that are\n"
    "not escapes are encoded in the set before the escapes' bytes join them, so that\n"
    "\"あ%82%A0\" is \"ああ\" in sjis.",
    {decodeOption<CodecCommand>(), charsetOption<CodecCommand>(), helpOption<CodecCommand>()},
    codecInput,
    false,
    codec(CodecCommand::Codec::Uri),
};

const Spec<CodecCommand> kBase32{
    "base32",
    "[options] [FILE]",
    "Base32-encode FILE (or standard input), without padding, or decode it (RFC 4648).\n"
    "Encoding ends the text with a line feed. Decoding reads padded and unpadded text,\n"
    "skips line breaks, spaces and tabs, and reads lower-case letters as upper-case;\n"
    "any other character, and a last group too short to hold a byte, is an error that\n"
    "names its offset. Large inputs are streamed." BENRI_CHARSET_NOTE,
    {decodeOption<CodecCommand>(), charsetOption<CodecCommand>(), helpOption<CodecCommand>()},
    codecInput,
    false,
    codec(CodecCommand::Codec::Base32),
};

const Spec<RegexCommand> kRegex{
    "regex",
    "[options] PATTERN [FILE]",
    "Print the first match of PATTERN in FILE (or standard input), or NOT MATCH.\n"
    "The whole input is read first (a pattern may span lines); it takes about three\n"
    "times its size in memory. Matches are printed as they are found. Input that is\n"
    "not UTF-8 is an error that names the offset of its first bad byte.\n"
    "Exit status: 0 for a match, 1 for none, 2 for an error.",
    {{'a', "all", nullptr, "Print every match, one a line.", flag(&RegexCommand::all)},
     {'g', "groups", nullptr, "After each match, print its groups: number, tab, text.", flag(&RegexCommand::groups)},
     helpOption<RegexCommand>()},
    [](RegexCommand &c, std::vector<std::string> &operands) -> std::optional<std::string> {
        if (operands.empty())
            return "give a PATTERN";
        if (operands.size() > 2)
            return "extra operand '" + operands[2] + "'";
        if (std::optional<std::string> why = checkedText(operands[0], "PATTERN"))
            return why;
        c.pattern = operands[0];
        if (operands.size() == 2)
            c.input.path = operands[1];
        return std::nullopt;
    },
};

const Spec<UnixtimeCommand> kUnixtime{
    "unixtime",
    "[TEXT]",
    "Convert the first ten-digit number in TEXT (or standard input) with date.\n"
    "Standard input is read whole first. Text that is not UTF-8 is an error that\n"
    "names the offset of its first bad byte. When date fails or prints nothing,\n"
    "its own message is shown and the exit status is 2.",
    {helpOption<UnixtimeCommand>()},
    [](UnixtimeCommand &c, std::vector<std::string> &operands) -> std::optional<std::string> {
        if (operands.empty())
            return std::nullopt;
        std::string text = joined(operands);
        if (std::optional<std::string> why = checkedText(text, "TEXT"))
            return why;
        c.text = std::move(text);
        return std::nullopt;
    },
    true,
};

const Spec<QrCommand> kQr{
    "qr",
    "[options] TEXT",
    "Make the QR code of TEXT: a PNG or SVG file, blocks in a terminal, or a PNG down a pipe.\n"
    "TEXT that is not UTF-8 is an error that names the offset of its first bad byte.",
    {{'o', "output", "FILE", "Write to FILE.png or FILE.svg.",
      [](QrCommand &c, const std::string &v) -> std::optional<std::string> {
          c.output = v;
          return std::nullopt;
      }},
     {0, "scale", "N",
      "Pixels a module in the PNG, 1 to 100; without it, enlarged to 1024 pixels or more. "
      "Pictures over 8192 pixels a side are refused.",
      [](QrCommand &c, const std::string &v) -> std::optional<std::string> {
          const std::optional<std::int64_t> n = number(v, 1, QrCommand::kLargestScale);
          if (!n)
              return "give a whole number of pixels from 1 to 100";
          c.scale = int(*n);
          return std::nullopt;
      }},
     helpOption<QrCommand>()},
    [](QrCommand &c, std::vector<std::string> &operands) -> std::optional<std::string> {
        if (operands.empty())
            return "give the TEXT to encode";
        std::string text = joined(operands);
        if (std::optional<std::string> why = checkedText(text, "TEXT"))
            return why;
        c.text = std::move(text);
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
        if (!c.output.empty() && !endsWith(".png") && !endsWith(".svg"))
            return "--output: the file's name must end in .png or .svg";
        return std::nullopt;
    },
};

} // namespace

std::string MainHelp()
{
    std::string text =
        "Usage: benri-cli COMMAND [options] [arguments]\n"
        "The six tools of the benri window on the command line: the same pools, codecs\n"
        "(UTF-8 or the web's Shift_JIS), regular expressions, time conversion and QR codes.\n"
        "Input comes from FILE, or from standard input when none is given. The codecs\n"
        "stream inputs of any size; regex and unixtime read their whole input first.\n\nCommands:\n";
    const std::pair<const char *, const char *> summaries[] = {
        {kPassword.name, kPassword.summary}, {kBase64.name, kBase64.summary}, {kUri.name, kUri.summary},
        {kBase32.name, kBase32.summary},     {kRegex.name, kRegex.summary},   {kUnixtime.name, kUnixtime.summary},
        {kQr.name, kQr.summary},
    };
    for (const auto &[name, summary] : summaries) {
        std::string left = name;
        left.resize(9, ' ');
        const std::string line(summary);
        text += "  " + left + "  " + line.substr(0, line.find('\n')) + "\n";
    }
    text +=
        "\nOptions:\n"
        "  -h, --help     Show this help; \"benri-cli COMMAND --help\" for a command's.\n"
        "  --version      Show the version.\n"
        "\nExit status: 0 on success, 2 on any error (regex: 1 when nothing matches).\n"
        "\nExamples:\n"
        "  benri-cli base64 --charset sjis notes.txt\n"
        "  echo 'id=12345 at 1700000000' | benri-cli regex -a '[0-9]+'\n"
        "  benri-cli qr -o site.png https://example.com/\n";
    return text;
}

std::variant<Command, UsageError> Parse(const std::vector<std::string> &arguments)
{
    const std::string name = arguments.size() > 1 ? arguments[1] : std::string();
    if (name.empty())
        return UsageError{"no COMMAND given\n\n" + MainHelp()};
    if (name == "-h" || name == "--help")
        return Command{Print{MainHelp()}};
    if (name == "--version")
        return Command{Print{kVersionLine}};
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (name == kPassword.name)
        return parseWith(kPassword, rest);
    if (name == kBase64.name)
        return parseWith(kBase64, rest);
    if (name == kUri.name)
        return parseWith(kUri, rest);
    if (name == kBase32.name)
        return parseWith(kBase32, rest);
    if (name == kRegex.name)
        return parseWith(kRegex, rest);
    if (name == kUnixtime.name)
        return parseWith(kUnixtime, rest);
    if (name == kQr.name)
        return parseWith(kQr, rest);
    return UsageError{"\"" + name + "\" is not a command; \"benri-cli --help\" lists them"};
}

} // namespace benri::cli
