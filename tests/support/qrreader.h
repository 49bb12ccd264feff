#pragma once

#include <QImage>
#include <QStringList>

// Reads QR Code symbols in a picture with a real reader library (zbar), as a
// phone reader would: the decoded texts, in UTF-8 as zbar gives them.
QStringList ReadQRCodes(const QImage &picture);

// Reads the symbol in a PNG file with a command-line reader ("zbarimg" or
// "ZXingReader"); the text it prints for the symbol, or a null string.
QString ReadQRCodeWithCommand(const QString &command, const QString &pngFile);
