// Writes the JIS X 0212 table that EUC-JP reads after 0x8F as C++ source,
// at build time, from the C library's EUC-JP converter (whose JIS X 0212
// is the one browsers use).
// Usage: make_jis0212_table OUTPUT.cpp
#include <cstdio>
#include <iconv.h>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    iconv_t cd = iconv_open("UTF-16LE", "EUC-JP");
    if (cd == iconv_t(-1)) {
        std::perror("the C library has no EUC-JP converter");
        return 1;
    }
    constexpr int kCount = 94 * 94;
    std::vector<unsigned> table(kCount, 0);
    int found = 0;
    for (int pointer = 0; pointer < kCount; ++pointer) {
        char in[3] = {char(0x8F), char(pointer / 94 + 0xA1), char(pointer % 94 + 0xA1)};
        char16_t out[4];
        char *ip = in;
        size_t inLeft = sizeof in;
        char *op = reinterpret_cast<char *>(out);
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &inLeft, &op, &outLeft) == size_t(-1) || outLeft != sizeof out - 2)
            continue;
        table[size_t(pointer)] = out[0];
        ++found;
    }
    iconv_close(cd);
    if (found < 6000) {
        std::fprintf(stderr, "the C library's EUC-JP holds only %d characters of JIS X 0212\n", found);
        return 1;
    }

    FILE *f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "// Made at build time by make_jis0212_table; do not edit.\n"
                    "#include \"charset/eucjp.h\"\n\nnamespace benri::eucjp {\n\n"
                    "const char16_t kJis0212[jis0208::kPointerCount] = {");
    for (int i = 0; i < kCount; ++i)
        std::fprintf(f, "%s0x%X,", i % 16 ? "" : "\n", table[size_t(i)]);
    std::fprintf(f, "\n};\n\n} // namespace benri::eucjp\n");
    if (std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
