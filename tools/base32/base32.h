#pragma once

#include "charset/charset.h"

#include <QByteArray>
#include <QString>

namespace benri {

// RFC 4648 Base32 (section 6 alphabet) without "=" padding or line breaks:
// ceil(8n/5) characters for n bytes.
QString EncodeBase32(const QByteArray &data);

// The text's bytes in the chosen character set, in Base32.
QString Base32EncodeText(const QString &text, CharsetChoice choice);

} // namespace benri
