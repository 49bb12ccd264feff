/*
 * Builds the QR code canvas's context menu and saves its symbol. ShowQRCodeMenu runs a modal menu
 * whose three actions are enabled only while the canvas has a backdrop. Copy goes to Canvas::copy,
 * and the two save actions call `save` with the SVG flag. SaveQRCode asks for a path, builds the
 * file's bytes in memory, writes them through SaveFile, and throws ToolError on failure.
 * QRCodeDescription shortens long text for screen readers.
 */
#include "qrcodemenu.h"

#include "canvas.h"
#include "qrcode/qrcode.h"
#include "safefile/safefile.h"
#include "textstops.h"
#include "toolerror.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMenu>

using namespace benri;

void ShowQRCodeMenu(Canvas *canvas, const QPoint &position, const std::function<void(bool svg)> &save)
{
    // exec blocks until an item is chosen or the menu is dismissed; the menu is destroyed on
    // return.
    QMenu menu(canvas->window());
    const bool shown = !canvas->backdrop().isNull();
    QAction *copy = menu.addAction(QStringLiteral("画像をコピー"));
    QAction *png = menu.addAction(QStringLiteral("PNG で保存…"));
    QAction *svg = menu.addAction(QStringLiteral("SVG で保存…"));
    for (QAction *action : {copy, png, svg})
        action->setEnabled(shown);
    QObject::connect(copy, &QAction::triggered, canvas, &Canvas::copy);
    // The canvas is the context, so these connections go with it.
    QObject::connect(png, &QAction::triggered, canvas, [save] { save(false); });
    QObject::connect(svg, &QAction::triggered, canvas, [save] { save(true); });
    menu.exec(canvas->mapToGlobal(position));
}

void SaveQRCode(const Canvas &canvas, const QString &text, bool svg, const FileChooser &choose)
{
    // With no symbol shown, the user is not even asked for a path.
    if (canvas.backdrop().isNull())
        return;
    const QString path = svg ? choose(QStringLiteral("SVG で保存"), QStringLiteral("qrcode.svg"), QStringLiteral("SVG 画像 (*.svg)"))
                             : choose(QStringLiteral("PNG で保存"), QStringLiteral("qrcode.png"), QStringLiteral("PNG 画像 (*.png)"));
    if (path.isEmpty())
        return;
    QByteArray bytes;
    if (svg) {
        // The SVG is built from the text itself, not from the drawn picture.
        bytes = MakeQRCodeSvg(text);
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Encoded into memory first, so an encoding failure throws before any file is touched.
        if (!EnlargeForExport(canvas.backdrop()).save(&buffer, "PNG"))
            throw ToolError(QStringLiteral("PNG 画像を作成できませんでした"));
    }
    // Written beside the target and moved into place at the end, so a
    // failure (a full disk among them) leaves the old file as it was.
    const std::string why = SaveFile(QFile::encodeName(path).toStdString(),
                                     std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // An empty string means success; anything else is the reason, decoded in the local 8-bit
    // encoding.
    if (!why.empty())
        throw ToolError(QStringLiteral("%1 に保存できませんでした: %2")
                            .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(why.c_str())));
}

QString QRCodeDescription(const QString &text)
{
    constexpr qsizetype kLongest = 100;
    QString shown = text;
    // A text of exactly 100 characters is kept whole; only longer ones get cut and end in an
    // ellipsis.
    if (text.size() > kLongest) // cut where no character (an emoji sequence among them) is split
        shown = text.left(TextStops::GraphemeStart(text, kLongest)) + QStringLiteral("…");
    return QStringLiteral("「%1」のQRコード").arg(shown);
}
