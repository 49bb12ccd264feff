#pragma once

// The codec commands (base64, uri, base32, either way, in UTF-8 or
// Shift_JIS), in plain C++: benri-cli runs them itself, loading nothing of
// the toolkit.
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
// and reports any fault on standard error.
int RunCodecCommand(const CodecCommand &command);

} // namespace benri::cli
