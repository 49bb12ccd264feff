#pragma once

#include <QClipboard>
#include <QString>

// The plain text of the clipboard (or of the X11 primary selection), every
// character kept: a leading byte-order mark (U+FEFF) included, which the
// toolkit's own reading drops as it decodes UTF-8.
//
// Where another program owns the X11 selection, its UTF-8 bytes are fetched
// over a connection of our own (large texts in increments, as the ICCCM
// asks) and decoded here; elsewhere the raw bytes of "text/plain" are
// decoded here. When neither can be had, the toolkit's text is returned.
QString ClipboardText(QClipboard::Mode mode = QClipboard::Clipboard);
