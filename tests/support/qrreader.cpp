/*
 * Reads QR Code symbols for the tests, either in process through zbar or by running a command-line
 * reader. ReadQRCodes turns the picture into 8-bit gray, packs its rows and scans it with a
 * scanner that looks for QR Codes alone, returning the text of every symbol found.
 * ReadQRCodeWithCommand runs the named program on a PNG file and takes the text out of its printed
 * output.
 */
#include "qrreader.h"

#include <QProcess>
#include <memory>
#include <zbar.h>

using namespace zbar;

QStringList ReadQRCodes(const QImage &picture)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    // zbar wants the rows packed, with no padding.
    QByteArray pixels;
    pixels.reserve(gray.width() * gray.height());
    // Scan lines can be padded past the width, so only width bytes of each row are copied.
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());

    std::unique_ptr<zbar_image_scanner_t, void (*)(zbar_image_scanner_t *)> scanner(zbar_image_scanner_create(),
                                                                                   zbar_image_scanner_destroy);
    // Every symbology is switched off first, so that the next line leaves QR Codes as the only
    // kind reported.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    std::unique_ptr<zbar_image_t, void (*)(zbar_image_t *)> image(zbar_image_create(), zbar_image_destroy);
    zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image.get(), unsigned(gray.width()), unsigned(gray.height()));
    zbar_image_set_data(image.get(), pixels.constData(), unsigned(pixels.size()), nullptr);

    QStringList texts;
    // Zero means no symbol was found and a negative value means an error; both give an empty list.
    if (zbar_scan_image(scanner.get(), image.get()) <= 0)
        return texts;
    for (const zbar_symbol_t *s = zbar_image_first_symbol(image.get()); s; s = zbar_symbol_next(s))
        texts << QString::fromUtf8(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s)));
    return texts;
}

QString ReadQRCodeWithCommand(const QString &command, const QString &pngFile)
{
    QProcess reader;
    if (command == QLatin1String("zbarimg"))
        reader.start(command, {QStringLiteral("--quiet"), QStringLiteral("--raw"), pngFile});
    else
        reader.start(command, {pngFile});
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        return QString();
    const QString out = QString::fromUtf8(reader.readAllStandardOutput());
    if (command == QLatin1String("zbarimg"))
        return out.endsWith(u'\n') ? out.chopped(1) : out;
    // ZXingReader: Text:       "the text"
    for (const QString &line : out.split(u'\n')) {
        if (line.startsWith(QLatin1String("Text:"))) {
            const QString quoted = line.mid(5).trimmed();
            // This drops the first and last characters, the quotes, so a printed "abc" gives abc.
            return quoted.mid(1, quoted.size() - 2);
        }
    }
    return QString();
}
