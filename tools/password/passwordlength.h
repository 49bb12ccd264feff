#pragma once

// How long a password may be. The window's slider ranges over these and
// opens at the first length; benri-cli --length takes the same range and
// the same length when none is asked for. Plain C++, for the command line.
namespace benri {

inline constexpr int kShortestPassword = 8;
inline constexpr int kLongestPassword = 256;
inline constexpr int kFirstPasswordLength = 63;

} // namespace benri
