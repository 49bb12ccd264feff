#pragma once

// benri-cli's command line, parsed once into a typed structure for each
// command. Plain C++: the launcher parses, answers help and version, and
// hands the structure to whichever part runs the command. One table of the
// commands gives the parser, the help and the bash completion; every
// message is said in the language of the user's locale (messages.h).
#include "charset/charsetchoice.h"
#include "codec/codecparts.h"
#include "password/passwordlength.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace benri::cli {

// An input named on the command line; empty or "-" for standard input.
struct InputFile
{
    std::string path;

    bool isStandardInput() const { return path.empty() || path == "-"; }
};

struct PasswordCommand
{
    int length = kFirstPasswordLength; // as the window's slider starts
    std::int64_t count = 1;
    // The classes asked for; none asked means the window's first choice
    // (upper and lower case and digits).
    bool upper = false;
    bool lower = false;
    bool digits = false;
    bool symbols = false;
    bool excludeSimilar = false;
};

struct CodecCommand
{
    enum class Codec { Base64, Uri, Base32 };
    Codec codec = Codec::Base64;
    bool decode = false;
    std::int64_t wrap = kBase64LineWidth; // Base64's columns a line; 0 for one line
    // The set the text's bytes are in; none for bytes as they are.
    std::optional<TextCharset> charset;
    // Decoding: the set guessed from the decoded bytes (--charset auto).
    bool guessCharset = false;
    InputFile input;
};

// A mail header value: text made into B encoded-words in `charset`, or
// encoded-words decoded, each in its own charset.
struct MimeCommand
{
    bool decode = false;
    std::optional<TextCharset> charset; // encoding; none for UTF-8
    InputFile input;
};

struct RegexCommand
{
    std::string pattern; // UTF-8, checked
    InputFile input;
    bool all = false;
    bool groups = false;
};

struct UnixtimeCommand
{
    std::optional<std::string> text; // the arguments joined; none: standard input
};

struct QrCommand
{
    static constexpr int kLargestScale = 100;
    std::string text; // UTF-8, checked
    std::string output; // FILE.png or FILE.svg; empty for standard output
    int scale = 0;      // pixels a module; 0 for the enlarged default
};

// Text to print on standard output: help asked for, or the version.
struct Print
{
    std::string text;
};

using Command = std::variant<Print, PasswordCommand, CodecCommand, MimeCommand, RegexCommand, UnixtimeCommand, QrCommand>;

// A command line that cannot be run: the message says why (and how to ask
// for help).
struct UsageError
{
    std::string message;
};

std::variant<Command, UsageError> Parse(const std::vector<std::string> &arguments);

// The help of the program as a whole.
std::string MainHelp();

// What the command table says of a command for completing its command
// line: its options, what an option's value may be, and its operands.
struct OptionSummary
{
    char shortName = 0; // 0 for none
    std::string longName;
    bool takesValue = false;
    // The values to choose from; empty where any will do (a number).
    std::vector<std::string> choices;
    // For a value that names a file: the endings offered ("png|svg").
    std::string files;
};

struct CommandSummary
{
    std::string name;
    std::vector<OptionSummary> options; // --help among them
    bool fileOperands = false;          // whether its operands name files
};

// Every command, in the order of the main help.
std::vector<CommandSummary> CommandSummaries();

// The bash completion of benri-cli, made from the command table.
std::string BashCompletion();

} // namespace benri::cli
