#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

struct zint_symbol; // libzint's, whose header stays out of ours

namespace benri {

// A barcode generator over libzint. Each instance makes one symbol at a time;
// its outcome is read after Encode from Picture, LastError and ErrorText.
class BarcodeGenerator
{
public:
    BarcodeGenerator();
    ~BarcodeGenerator();
    BarcodeGenerator(const BarcodeGenerator &) = delete;
    BarcodeGenerator &operator=(const BarcodeGenerator &) = delete;

    // libzint's symbology number (58 is QR Code).
    int Symbology = 0;

    // Encodes `text` (UTF-8 with an ECI where it is not plain ASCII, so that
    // readers give back the very text) and renders it at 2 pixels per module
    // with the symbology's quiet zone. A width and height above zero fit the
    // picture inside them, module edges kept hard; zero keeps its natural
    // size. RotationAngle is 0, 90, 180 or 270 degrees.
    void Encode(const QString &text, float width, float height, int RotationAngle);

    // libzint's own SVG of `text`'s symbol, quiet zone included; empty
    // when it could not be made (LastError and ErrorText tell why).
    QByteArray EncodeSvg(const QString &text);

    // The rendered symbol, or a null image when the last Encode failed.
    QImage Picture() const { return m_picture; }
    // libzint's code for the last Encode: 0 on success, 1 to 4 for warnings,
    // 5 and above for errors.
    int LastError() const { return m_lastError; }
    // libzint's message for the last Encode, empty when it had none.
    QString ErrorText() const { return m_errorText; }

private:
    // A symbol of `text`, set up as every output of this generator is.
    ::zint_symbol *prepare(const QString &text, QByteArray &utf8);

    QImage m_picture;
    int m_lastError = 0;
    QString m_errorText;
};

} // namespace benri
