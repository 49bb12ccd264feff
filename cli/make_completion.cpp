// Writes benri-cli's bash completion, made from its command table, to the
// file named: run at build time.
#include "options.h"
#include "safefile/safefile.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const std::string why = benri::SaveFile(argv[1], benri::cli::BashCompletion());
    if (!why.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], why.c_str());
        return 1;
    }
    return 0;
}
