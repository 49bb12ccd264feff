#pragma once

// JIS X 0208 as EUC-JP and ISO-2022-JP write it: 94 rows of 94 cells,
// numbered by pointer (row × 94 + cell, from 0). It is the table Shift_JIS
// numbers the same way, NEC's row 13 and NEC's copy of IBM's rows (89 to 92)
// included; rows beyond 94 are Shift_JIS's alone.

#include "charset/shiftjis.h"

namespace benri::jis0208 {

inline constexpr int kPointerCount = shiftjis::kJisPointerCount;

// The character of a pointer under kPointerCount, 0 where none.
inline char16_t CharOf(int pointer)
{
    return shiftjis::kDecode[pointer];
}

// The first pointer that holds `c`, or -1. MINUS SIGN, WAVE DASH and the
// other characters that code page 932 holds under other code points (see
// make_shiftjis_tables) take the pointer of those.
inline int PointerOf(char32_t c)
{
    if (c >= 0x10000)
        return -1;
    const std::uint16_t code = shiftjis::kEncode[c];
    if (code == 0)
        return -1;
    const int pointer = shiftjis::PointerOf(code >> 8, code & 0xFF);
    if (pointer < kPointerCount)
        return pointer;
    if (pointer >= shiftjis::kIbmFirst)
        return shiftjis::kIbmFirstPointer[pointer - shiftjis::kIbmFirst];
    return -1; // the user-defined area
}

} // namespace benri::jis0208
