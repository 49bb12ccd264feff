#include "barcodegenerator.h"

#include <cstring>
#include <zint.h>

namespace benri {
namespace {

struct SymbolDeleter
{
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

constexpr int kEciUtf8 = 26;

bool isAscii(const QByteArray &bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

BarcodeGenerator::BarcodeGenerator() = default;
BarcodeGenerator::~BarcodeGenerator() = default;

void BarcodeGenerator::Encode(const QString &text, float width, float height, int RotationAngle)
{
    m_picture = QImage();
    m_errorText.clear();

    SymbolPtr symbol(ZBarcode_Create());
    if (!symbol) {
        m_lastError = ZINT_ERROR_MEMORY;
        m_errorText = QStringLiteral("Insufficient memory for symbol");
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    symbol->symbology = Symbology;
    symbol->input_mode = UNICODE_MODE;
    // Without an ECI, readers guess the character set of byte data and often
    // guess wrong; ECI 26 tells them it is UTF-8.
    if (!isAscii(utf8))
        symbol->eci = kEciUtf8;
    symbol->output_options |= BARCODE_QUIET_ZONES;
    symbol->show_hrt = 0;

    m_lastError = ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char *>(utf8.constData()),
                                             int(utf8.size()), RotationAngle);
    m_errorText = QString::fromUtf8(symbol->errtxt);
    if (m_lastError >= ZINT_ERROR || !symbol->bitmap || symbol->bitmap_width <= 0 || symbol->bitmap_height <= 0)
        return;

    const int w = symbol->bitmap_width;
    const int h = symbol->bitmap_height;
    QImage image(w, h, QImage::Format_RGB888);
    if (image.isNull()) {
        m_lastError = ZINT_ERROR_MEMORY;
        m_errorText = QStringLiteral("Insufficient memory for picture");
        return;
    }
    for (int y = 0; y < h; ++y)
        memcpy(image.scanLine(y), symbol->bitmap + size_t(y) * size_t(w) * 3, size_t(w) * 3);

    if (width > 0 && height > 0)
        image = image.scaled(int(width), int(height), Qt::KeepAspectRatio, Qt::FastTransformation);
    m_picture = image;
}

} // namespace benri
