#pragma once

#include "textbuffer.h"

#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <optional>

class QDropEvent;
class TextEditor;

// The text that goes to the clipboard, the primary selection or a drag:
// given back exactly (lone surrogates and a leading U+FEFF included, which
// the toolkit's own reading of UTF-8 would not keep), and offered to other
// programs as UTF-8 (UTF8_STRING, "text/plain;charset=utf-8", and the
// toolkit's other forms of "text/plain").
//
// A copy keeps the text as UTF-8 (for most text half the memory of the
// characters), made straight from the editor's text; a selection that holds
// a lone surrogate, which UTF-8 cannot carry, is kept as characters. The
// primary selection keeps nothing until another program asks: it reads
// the range from the editor then, until the text is fixed (see fix()).
class TextMimeData : public QMimeData
{
    Q_OBJECT
public:
    // A copy of `length` characters of `editor`'s text from `position`.
    static TextMimeData *Copy(const TextEditor &editor, qsizetype position, qsizetype length);
    // That range of `editor`'s text, read when it is asked for.
    static TextMimeData *OfRange(const TextEditor &editor, qsizetype position, qsizetype length);

    // From now on the text is `text`, whatever becomes of the editor's.
    void fix(const QString &text);

    bool hasFormat(const QString &mimeType) const override;
    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    TextMimeData() = default;
    QString characters() const;
    QByteArray bytes() const;

    std::optional<QByteArray> m_utf8;
    std::optional<QString> m_characters;
    QPointer<const TextEditor> m_editor;
    qsizetype m_position = 0;
    qsizetype m_length = 0;
};

// The text of the clipboard (or of the X11 primary selection) when it is at
// hand without asking another program: this program's own, or what a
// platform other than X11 hands over, its bytes decoded here (so that a
// leading U+FEFF stays). None when there is no text.
std::optional<QString> TextAtHand(QClipboard::Mode mode);
// Whether another X11 program holds the clipboard (or the primary
// selection): its text is read by a SelectionTransfer, without waiting.
bool HeldByAnotherX11Program(QClipboard::Mode mode);

// Whether a drag brings text, in any of the forms we read.
bool OffersText(const QMimeData *data);
// The text a drop brings, read as a paste is (the same decoder, a leading
// U+FEFF kept): from this program as it was dragged; from another X11
// program over our own connection (the drop's selection), waiting on its
// silence at most as long as a paste does, since a drop must have its text
// before it is answered; elsewhere from the bytes the platform hands over.
// None when there is none.
std::optional<TextBuffer> DroppedText(const QDropEvent *event);
