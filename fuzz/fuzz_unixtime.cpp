/*
 * Checks FindUnixTime against a plain scan. It must find a value exactly when the text holds ten
 * consecutive ASCII digits, and return the first such run. UnixTimeCommandLine of that value must
 * be 18 characters long.
 */
#include "unixtime/unixtime.h"

#include <cstdlib>

using namespace benri;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> digits = FindUnixTime(text);
    // The first run of ten ASCII digits, found the slow way.
    qsizetype run = 0;
    qsizetype at = -1;
    // The loop stops once at is set, so an eleventh digit never moves the start. For example,
    // "x1234567890" gives at 1.
    for (qsizetype i = 0; i < text.size() && at < 0; ++i) {
        run = (text[i] >= u'0' && text[i] <= u'9') ? run + 1 : 0;
        if (run == 10)
            at = i - 9;
    }
    if (digits.has_value() != (at >= 0))
        abort();
    if (digits && *digits != text.mid(at, 10))
        abort();
    if (digits && UnixTimeCommandLine(*digits).size() != 18)
        abort();
    return 0;
}
