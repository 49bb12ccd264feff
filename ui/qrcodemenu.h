#pragma once

// What the QR code page's canvas offers beyond the symbol it shows: its
// menu (copy the picture, save it as PNG or as SVG), the saving, and what a
// screen reader says of it.
#include <QString>
#include <functional>

class Canvas;
class QPoint;

// Asks where to save; an empty answer means the user changed their mind.
using FileChooser = std::function<QString(const QString &title, const QString &suggested, const QString &filter)>;

// Shows the canvas's menu at `position` (in the canvas's coordinates) until
// the user chooses. Its items can be chosen only while the canvas shows a
// symbol; saving calls `save`, with whether SVG was chosen.
void ShowQRCodeMenu(Canvas *canvas, const QPoint &position, const std::function<void(bool svg)> &save);

// Saves the symbol the canvas shows, the QR code of `text`: as PNG, enlarged
// to print crisply, or as SVG, in the file `choose` names, through the one
// safe writer. Nothing where the canvas shows none or the user chooses no
// file. Raises ToolError, naming the file and why, when it cannot be saved.
void SaveQRCode(const Canvas &canvas, const QString &text, bool svg, const FileChooser &choose);

// What a screen reader says of the QR code of `text`: the text, cut short
// where it is long.
QString QRCodeDescription(const QString &text);
