// Writes the Shift_JIS tables as C++ source, at build time: the double-byte
// mapping read from the C library's code page 932 converter (whose table is
// the one browsers use), the encoder's table made from it, and where each
// character of IBM's rows first stands (for EUC-JP and ISO-2022-JP).
// Usage: make_shiftjis_tables OUTPUT.cpp
#include "charset/shiftjis.h"

#include <array>
#include <cstdio>
#include <iconv.h>
#include <utility>
#include <vector>

using namespace benri::shiftjis;

namespace {

constexpr std::array<unsigned char, 2> bytesOf(int pointer)
{
    const int lead = pointer / kTrailsPerLead;
    const int trail = pointer % kTrailsPerLead;
    return {static_cast<unsigned char>(lead + (lead < 0x1F ? 0x81 : 0xC1)),
            static_cast<unsigned char>(trail + (trail < 0x3F ? 0x40 : 0x41))};
}

// Pointers 8272-8835 (0xED40-0xEEFC) repeat characters that the IBM rows
// hold too; the encoder writes the IBM codes, as browsers and Windows do.
constexpr bool isNecSelectedIbm(int pointer) { return pointer >= 8272 && pointer <= 8835; }

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == iconv_t(-1)) {
        std::perror("the C library has no CP932 converter");
        return 1;
    }
    std::vector<char16_t> decode(kPointerCount, 0);
    for (int pointer = 0; pointer < kPointerCount; ++pointer) {
        auto in = bytesOf(pointer);
        char16_t out[4];
        char *ip = reinterpret_cast<char *>(in.data());
        size_t inLeft = 2;
        char *op = reinterpret_cast<char *>(out);
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &inLeft, &op, &outLeft) == size_t(-1) || outLeft != sizeof out - 2)
            continue;
        decode[size_t(pointer)] = out[0];
    }
    iconv_close(cd);

    // Encoder: the first pointer of each character, the NEC-selected IBM rows
    // taken only for a character found nowhere else.
    std::vector<unsigned> encode(0x10000, 0);
    for (int pass = 0; pass < 2; ++pass) {
        for (int pointer = 0; pointer < kPointerCount; ++pointer) {
            const char16_t c = decode[size_t(pointer)];
            if (c == 0 || encode[c] != 0 || isNecSelectedIbm(pointer) != (pass == 1))
                continue;
            const auto b = bytesOf(pointer);
            encode[c] = unsigned(b[0] << 8 | b[1]);
        }
    }
    // Characters of the JIS X 0208 table that code page 932 writes with
    // other code points; text from other systems uses them.
    const std::pair<char16_t, unsigned> jisForms[] = {
        {0x2014, 0x815C}, // EM DASH -> HORIZONTAL BAR
        {0x301C, 0x8160}, // WAVE DASH -> FULLWIDTH TILDE
        {0x2016, 0x8161}, // DOUBLE VERTICAL LINE -> PARALLEL TO
        {0x2212, 0x817C}, // MINUS SIGN -> FULLWIDTH HYPHEN-MINUS
        {0x00A2, 0x8191}, // CENT SIGN
        {0x00A3, 0x8192}, // POUND SIGN
        {0x00AC, 0x81CA}, // NOT SIGN
    };
    for (auto [c, code] : jisForms)
        if (encode[c] == 0)
            encode[c] = code;

    // For each pointer of IBM's rows, the first pointer of its character:
    // what EUC-JP and ISO-2022-JP write, in the first 94 rows.
    std::vector<unsigned> ibmFirst;
    for (int pointer = kIbmFirst; pointer < kPointerCount; ++pointer) {
        const char16_t c = decode[size_t(pointer)];
        int first = 0;
        while (c != 0 && decode[size_t(first)] != c)
            ++first;
        if (c != 0 && first >= kJisPointerCount) {
            std::fprintf(stderr, "U+%04X of pointer %d is found in no row under 95\n", unsigned(c), pointer);
            return 1;
        }
        ibmFirst.push_back(c != 0 ? unsigned(first) : 0);
    }

    FILE *f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "// Made at build time by make_shiftjis_tables; do not edit.\n"
                    "#include \"charset/shiftjis.h\"\n\nnamespace benri::shiftjis {\n\n"
                    "const char16_t kDecode[kPointerCount] = {");
    for (int i = 0; i < kPointerCount; ++i)
        std::fprintf(f, "%s0x%X,", i % 16 ? "" : "\n", unsigned(decode[size_t(i)]));
    std::fprintf(f, "\n};\n\nconst std::uint16_t kEncode[0x10000] = {");
    for (unsigned i = 0; i < 0x10000; ++i)
        std::fprintf(f, "%s0x%X,", i % 16 ? "" : "\n", encode[i]);
    std::fprintf(f, "\n};\n\nconst std::uint16_t kIbmFirstPointer[kPointerCount - kIbmFirst] = {");
    for (std::size_t i = 0; i < ibmFirst.size(); ++i)
        std::fprintf(f, "%s%u,", i % 16 ? "" : "\n", ibmFirst[i]);
    std::fprintf(f, "\n};\n\n} // namespace benri::shiftjis\n");
    if (std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
