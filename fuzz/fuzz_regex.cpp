/*
 * Fuzzes FindFirstMatch with a pattern and a subject split at the input's first NUL byte. It
 * aborts when a reported match is not a substring of the subject, and lets a ToolError pass.
 */
#include "regex/regex.h"
#include "toolerror.h"

#include <cstdlib>

using namespace benri;

// Input: pattern, a NUL byte, subject.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // With no NUL, cut is -1, so the whole input is the pattern and the subject stays empty.
    const qsizetype cut = bytes.indexOf('\0');
    const QString pattern = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString subject = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));
    try {
        const std::optional<QString> match = FindFirstMatch(pattern, subject);
        if (match && !subject.contains(*match))
            abort();
    } catch (const ToolError &) {
        // a rejected pattern or an abandoned search
    }
    return 0;
}
