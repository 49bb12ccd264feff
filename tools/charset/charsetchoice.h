#pragma once

namespace benri {

// The character set chosen with the popup on the "BASE64/URI" page.
enum class CharsetChoice { UTF8 = 0, ShiftJIS = 1 };

} // namespace benri
