#include "qrcode/qrcode.h"

#include <cstdlib>

using namespace benri;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return -1; // far beyond what any symbol holds; keeps runs quick
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QRCodeResult result = MakeQRCode(text);
    if (result.picture.isNull() != (result.error >= 5))
        abort();
    if (!result.picture.isNull()) {
        // Square, between version 1 and version 40 with the quiet zone.
        const int side = result.picture.width();
        if (side != result.picture.height() || side < 58 || side > 370 || side % 2)
            abort();
    }
    return 0;
}
