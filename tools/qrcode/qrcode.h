#pragma once

#include <QImage>
#include <QString>

namespace benri {

struct QRCodeResult
{
    QImage picture;     // null when no symbol could be made
    int error = 0;      // libzint's error code
    QString errorText;  // libzint's message, if any
};

// The QR Code symbol of the text, at libzint's natural size.
QRCodeResult MakeQRCode(const QString &text);

// The same symbol as libzint's own SVG, quiet zone kept. Raises an error
// with QRErrorMessage's words when it cannot be made.
QByteArray MakeQRCodeSvg(const QString &text);

// The picture enlarged by a whole factor, module edges kept hard, to at
// least `side` pixels: crisp when pasted into a document and printed.
QImage EnlargeForExport(const QImage &picture, int side = 1024);

// The largest side, in pixels, of a picture made for export: a larger one
// takes gigabytes to make and no reader decodes it.
inline constexpr int kLargestExportSide = 8192;

// The symbol as MakeQRCode renders it (two pixels a module), redrawn at
// `modulePixels` pixels a module, from 1 on, module edges kept hard.
// Raises ToolError when the picture would be larger than kLargestExportSide
// a side.
QImage ScaleQRCode(const QImage &picture, int modulePixels);

// "ErrorTooLong" and the other names for libzint's error codes 5 to 11;
// the empty text for any other code.
QString QRErrorName(int error);

// What the user reads when no symbol could be made: Japanese, with
// libzint's error name and its own words after it for looking up.
QString QRErrorMessage(const QRCodeResult &result);

} // namespace benri
