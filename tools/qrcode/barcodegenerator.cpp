/*
 * Drives libzint to turn text into a symbol, either as a QImage or as libzint's SVG. Both outputs
 * start from prepare, which makes a symbol set up the same way; the caller puts it in a SymbolPtr,
 * so ZBarcode_Delete runs on every return path. Each call leaves its outcome in the members:
 * m_lastError holds libzint's code or one set here, m_errorText its message, and Encode also
 * clears and refills m_picture.
 */
#include "barcodegenerator.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <zint.h>

namespace benri {
namespace {

// Lets unique_ptr free a libzint symbol with libzint's own call.
struct SymbolDeleter
{
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

constexpr int kEciUtf8 = 26;

// True when no byte has its high bit set, the empty text included; such text is sent without an
// ECI.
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

// On success the caller owns the returned symbol and `utf8` holds the bytes to encode; m_lastError
// is then left for the encoding call to overwrite. On failure it returns null with the memory
// error set.
zint_symbol *BarcodeGenerator::prepare(const QString &text, QByteArray &utf8)
{
    m_errorText.clear();
    zint_symbol *symbol = ZBarcode_Create();
    if (!symbol) {
        m_lastError = ZINT_ERROR_MEMORY;
        m_errorText = QStringLiteral("Insufficient memory for symbol");
        return nullptr;
    }
    utf8 = text.toUtf8();
    symbol->symbology = Symbology;
    symbol->input_mode = UNICODE_MODE;
    // Without an ECI, readers guess the character set of byte data and often
    // guess wrong; ECI 26 tells them it is UTF-8.
    if (!isAscii(utf8))
        symbol->eci = kEciUtf8;
    // Quiet zones are drawn into the output, and show_hrt 0 leaves out the human-readable text.
    symbol->output_options |= BARCODE_QUIET_ZONES;
    symbol->show_hrt = 0;
    return symbol;
}

QByteArray BarcodeGenerator::EncodeSvg(const QString &text)
{
    QByteArray utf8;
    SymbolPtr symbol(prepare(text, utf8));
    if (!symbol)
        return {};
    // libzint writes SVG only to a file: one in a folder of our own, read
    // back and removed with the folder.
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("symbol.svg")));
    // The path must fit in outfile with its terminator; qstrncpy would otherwise cut it short.
    if (!folder.isValid() || path.size() >= int(sizeof symbol->outfile)) {
        m_lastError = ZINT_ERROR_FILE_ACCESS;
        m_errorText = QStringLiteral("No folder for the SVG file");
        return {};
    }
    qstrncpy(symbol->outfile, path.constData(), sizeof symbol->outfile);
    // Rotation 0: the SVG keeps the symbol upright.
    m_lastError = ZBarcode_Encode_and_Print(symbol.get(), reinterpret_cast<const unsigned char *>(utf8.constData()),
                                            int(utf8.size()), 0);
    // errtxt is copied even on success, so a warning (a code below ZINT_ERROR) keeps its message.
    m_errorText = QString::fromUtf8(symbol->errtxt);
    if (m_lastError >= ZINT_ERROR)
        return {};
    // `file` is declared after `folder`, so it closes before the folder and its file are removed.
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = ZINT_ERROR_FILE_ACCESS;
        m_errorText = file.errorString();
        return {};
    }
    return file.readAll();
}

void BarcodeGenerator::Encode(const QString &text, float width, float height, int RotationAngle)
{
    // Cleared first so that every early return leaves a null picture.
    m_picture = QImage();
    QByteArray utf8;
    SymbolPtr symbol(prepare(text, utf8));
    if (!symbol)
        return;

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
    // libzint's buffer holds rows of w RGB triples with nothing between them, while QImage rows
    // may be padded, so rows are copied one by one.
    for (int y = 0; y < h; ++y)
        memcpy(image.scanLine(y), symbol->bitmap + size_t(y) * size_t(w) * 3, size_t(w) * 3);

    // Nearest-neighbour scaling keeps module edges hard; KeepAspectRatio fits the picture inside
    // the box, so a 58×58 bitmap in 200×100 becomes 100×100.
    if (width > 0 && height > 0)
        image = image.scaled(int(width), int(height), Qt::KeepAspectRatio, Qt::FastTransformation);
    m_picture = image;
}

} // namespace benri
