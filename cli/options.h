#pragma once

// benri-cli's command line, parsed once into a typed structure for each
// command. Plain C++: the launcher parses, answers help and version, and
// hands the structure to whichever part runs the command.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace benri::cli {

// What the codecs take the bytes of their text for: bytes as they are (no
// character set named), or text in UTF-8 or Shift_JIS.
enum class Charset { Bytes, Utf8, ShiftJis };

// An input named on the command line; empty or "-" for standard input.
struct InputFile
{
    std::string path;

    bool isStandardInput() const { return path.empty() || path == "-"; }
    std::string name() const { return isStandardInput() ? "standard input" : path; }
};

struct PasswordCommand
{
    static constexpr int kDefaultLength = 63; // as the window's slider starts
    int length = kDefaultLength;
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
    std::int64_t wrap = 76; // Base64's columns a line; 0 for one line
    Charset charset = Charset::Bytes;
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

using Command = std::variant<Print, PasswordCommand, CodecCommand, RegexCommand, UnixtimeCommand, QrCommand>;

// A command line that cannot be run: the message says why (and how to ask
// for help).
struct UsageError
{
    std::string message;
};

std::variant<Command, UsageError> Parse(const std::vector<std::string> &arguments);

// The help of the program as a whole.
std::string MainHelp();

} // namespace benri::cli
