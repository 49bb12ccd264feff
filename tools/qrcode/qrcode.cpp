#include "qrcode.h"

#include "barcodegenerator.h"

namespace benri {

QRCodeResult MakeQRCode(const QString &text)
{
    BarcodeGenerator generator;
    generator.Symbology = 58; // QR Code
    generator.Encode(text, 0, 0, 0);
    return {generator.Picture(), generator.LastError(), generator.ErrorText()};
}

QString QRErrorName(int error)
{
    switch (error) {
    case 5: return QStringLiteral("ErrorTooLong");
    case 6: return QStringLiteral("ErrorInvalidData");
    case 7: return QStringLiteral("ErrorInvalidCheck");
    case 8: return QStringLiteral("ErrorInvalidOption");
    case 9: return QStringLiteral("ErrorEncodingProblem");
    case 10: return QStringLiteral("ErrorFileAccess");
    case 11: return QStringLiteral("ErrorMemory");
    default: return QString();
    }
}

} // namespace benri
