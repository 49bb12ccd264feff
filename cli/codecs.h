#pragma once

// The codec commands (base64, uri, base32, either way, in UTF-8, Shift_JIS,
// EUC-JP or ISO-2022-JP) and mail header values (mime), in plain C++:
// benri-cli runs them itself, loading nothing of the toolkit.
#include "io.h"
#include "options.h"

#include <functional>
#include <string_view>

namespace benri::cli {

// Runs `command` over `input` a piece at a time, giving every piece of
// output to `write`. Raises Failure naming the input for text it cannot
// read or convert, and whatever `write` raises.
void Convert(const CodecCommand &command, Input &input, const std::function<void(std::string_view)> &write);

// The whole command: its input to standard output. Returns the exit status
// and reports any fault on standard error (and, with --charset auto, the
// set guessed).
int RunCodecCommand(const CodecCommand &command);

// A header value encoded or decoded: the whole of `input` is read, and
// `write` is given the whole of the output once, or nothing when the input
// cannot be read or converted (Failure naming the input and the word or
// character at fault).
void ConvertMime(const MimeCommand &command, Input &input, const std::function<void(std::string_view)> &write);
int RunMimeCommand(const MimeCommand &command);

} // namespace benri::cli
