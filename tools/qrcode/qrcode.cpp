/*
 * Wraps BarcodeGenerator set to symbology 58 and reshapes its pictures for export. MakeQRCode
 * hands back picture, code and message for the caller to judge, while MakeQRCodeSvg throws a
 * ToolError worded by QRErrorMessage instead. EnlargeForExport and ScaleQRCode work on
 * MakeQRCode's picture, both with nearest-neighbour scaling so that modules stay sharp;
 * QRErrorName and QRErrorMessage turn libzint's error codes into text.
 */
#include "qrcode.h"

#include "barcodegenerator.h"
#include "toolerror.h"

namespace benri {

// A fresh generator each call; width and height 0 keep libzint's natural size, and rotation 0
// keeps it upright.
QRCodeResult MakeQRCode(const QString &text)
{
    BarcodeGenerator generator;
    generator.Symbology = 58; // QR Code
    generator.Encode(text, 0, 0, 0);
    return {generator.Picture(), generator.LastError(), generator.ErrorText()};
}

QByteArray MakeQRCodeSvg(const QString &text)
{
    BarcodeGenerator generator;
    generator.Symbology = 58; // QR Code
    const QByteArray svg = generator.EncodeSvg(text);
    // An empty SVG means failure; the generator's code and message go into a QRCodeResult with a
    // null picture only so that QRErrorMessage can word them.
    if (svg.isEmpty())
        throw ToolError(QRErrorMessage({QImage(), generator.LastError(), generator.ErrorText()}));
    return svg;
}

QImage EnlargeForExport(const QImage &picture, int side)
{
    if (picture.isNull())
        return picture;
    // A non-null image has both sides above zero, so the division below is never by zero.
    const int longest = std::max(picture.width(), picture.height());
    // Rounds side / longest up to a whole factor, at least 1: a 58-pixel picture with side 1024
    // gives (1024 + 57) / 58 = 18, so 1044 pixels; a picture already 1024 or more a side keeps
    // factor 1.
    const int factor = std::max(1, (side + longest - 1) / longest);
    QImage large = picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // At 300 dots per inch, for printing.
    large.setDotsPerMeterX(11811);
    large.setDotsPerMeterY(11811);
    return large;
}

QImage ScaleQRCode(const QImage &picture, int modulePixels)
{
    constexpr int kRendered = 2; // pixels a module as libzint draws by default
    if (picture.isNull() || modulePixels < 1)
        return {};
    // Integer halving: on an odd side the last pixel row or column is dropped.
    const QSize modules = picture.size() / kRendered;
    // Multiplied in 64 bits so that a large modulePixels cannot overflow before the check: 58
    // modules at 200 pixels is 11600, above 8192, and throws.
    if (qint64(std::max(modules.width(), modules.height())) * modulePixels > kLargestExportSide)
        throw ToolError(QTr("the QR code picture is too large (%1$s×%2$s pixels; at most %3$s pixels a side)",
                            {QString::number(qint64(modules.width()) * modulePixels),
                             QString::number(qint64(modules.height()) * modulePixels), QString::number(kLargestExportSide)}));
    // One pixel a module first, read from each module's top-left pixel.
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    QImage single(modules, QImage::Format_RGB32);
    for (int y = 0; y < modules.height(); ++y) {
        // Row y*2, column x*2 is the top-left pixel of module (x, y); RGB32 makes each pixel one
        // QRgb, so a scanline reads as an array of them.
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y * kRendered));
        auto *out = reinterpret_cast<QRgb *>(single.scanLine(y));
        for (int x = 0; x < modules.width(); ++x)
            out[x] = in[x * kRendered];
    }
    // At one pixel a module the single image is returned without scaling.
    return modulePixels == 1 ? single : single.scaled(modules * modulePixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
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

QString QRErrorMessage(const QRCodeResult &result)
{
    QString why;
    switch (result.error) {
    case 5: why = QTr("the text is too long"); break;
    case 6: why = QTr("the text is empty or holds characters a QR code cannot"); break;
    case 7: why = QTr("the check characters are not valid"); break;
    case 8: why = QTr("a setting is not valid"); break;
    case 9: why = QTr("the text cannot be encoded"); break;
    case 10: why = QTr("a file cannot be read or written"); break;
    case 11: why = QTr("out of memory"); break;
    default: why = QTr("the cause is not known (code %s)", {QString::number(result.error)}); break;
    }
    // The name and libzint's text join with ": " only when both are there, and with neither no
    // brackets are added: code 5 with text T ends in " [ErrorTooLong: T]", while an unknown code
    // with no text gets the unknown-cause wording, its number inside, and no brackets.
    QString detail = QRErrorName(result.error);
    if (!result.errorText.isEmpty())
        detail += (detail.isEmpty() ? QString() : QStringLiteral(": ")) + result.errorText;
    QString message = QTr("cannot make the QR code: %s", {why});
    if (!detail.isEmpty())
        message += QStringLiteral(" [%1]").arg(detail);
    return message;
}

} // namespace benri
