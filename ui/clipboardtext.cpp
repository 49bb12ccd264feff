/*
 * Moves plain text between the editor and the clipboard or drag and drop. TextMimeData holds
 * either a copy made at once or a range read from the editor only when asked, and serves it as
 * text/plain and UTF-8; fix turns a live range into a copy. On the reading side, bytes from other
 * programs are decoded as UTF-8 here, and the toolkit's text is taken only for data this program
 * owns. On X11, dropped text is fetched through a SelectionTransfer.
 */
#include "clipboardtext.h"

#include "charset/textdecoder.h"
#include "selectiontransfer.h"
#include "texteditor.h"

#include <QDropEvent>
#include <QGuiApplication>

namespace {

const QString kPlain = QStringLiteral("text/plain");
const QString kPlainUtf8 = QStringLiteral("text/plain;charset=utf-8");

QString decodeUtf8(const QByteArray &bytes)
{
    QString text;
    benri::TextDecoder decoder(benri::TextDecoder::Encoding::Utf8);
    decoder.feed(bytes, text);
    decoder.finish(text);
    return text;
}

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The text of data another program hands over through the toolkit, from
// its raw bytes.
std::optional<QString> textOfBytes(const QMimeData *data)
{
    // The UTF-8 format is tried before plain, and either is decoded as UTF-8.
    for (const QString &format : {kPlainUtf8, kPlain})
        if (data->hasFormat(format))
            return decodeUtf8(data->data(format));
    return std::nullopt;
}

} // namespace

// ---- what we offer ------------------------------------------------------------

TextMimeData *TextMimeData::Copy(const TextEditor &editor, qsizetype position, qsizetype length)
{
    auto *data = new TextMimeData;
    data->m_utf8 = editor.buffer().utf8(position, length);
    // Where the buffer gives no UTF-8 for the range, the characters themselves are kept instead.
    if (!data->m_utf8)
        data->m_characters = editor.buffer().mid(position, length);
    return data;
}

TextMimeData *TextMimeData::OfRange(const TextEditor &editor, qsizetype position, qsizetype length)
{
    auto *data = new TextMimeData;
    data->m_editor = &editor;
    // Nothing is copied: the range is read from the editor when asked, so the editor must outlive
    // this data or be detached with fix first.
    data->m_position = position;
    data->m_length = length;
    return data;
}

void TextMimeData::fix(const QString &text)
{
    m_editor = nullptr;
    // Valid UTF-16 is stored as UTF-8; text with lone surrogates is kept as characters, which
    // conversion to UTF-8 would change.
    if (text.isValidUtf16()) {
        m_utf8 = text.toUtf8();
        m_characters.reset();
    } else {
        m_utf8.reset();
        m_characters = text;
    }
}

QString TextMimeData::characters() const
{
    // Order: kept characters, then kept UTF-8, then the live range; a detached object with neither
    // gives empty text.
    if (m_characters)
        return *m_characters;
    if (m_utf8)
        return decodeUtf8(*m_utf8);
    return m_editor ? m_editor->buffer().mid(m_position, m_length) : QString();
}

QByteArray TextMimeData::bytes() const
{
    if (m_utf8)
        return *m_utf8;
    if (m_characters)
        return m_characters->toUtf8();
    if (!m_editor)
        return {};
    if (std::optional<QByteArray> utf8 = m_editor->buffer().utf8(m_position, m_length))
        return *utf8;
    // When the buffer has no UTF-8 for the range, its characters are converted instead.
    return m_editor->buffer().mid(m_position, m_length).toUtf8();
}

bool TextMimeData::hasFormat(const QString &mimeType) const
{
    return mimeType == kPlain || mimeType == kPlainUtf8;
}

QStringList TextMimeData::formats() const
{
    return {kPlainUtf8, kPlain};
}

QVariant TextMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (!hasFormat(mimeType))
        return {};
    // A QString request gets characters; any other type gets the UTF-8 bytes.
    if (type.id() == QMetaType::QString)
        return characters();
    return bytes();
}

// ---- what we read -------------------------------------------------------------

bool HeldByAnotherX11Program(QClipboard::Mode mode)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const bool ours = mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    // True only on X11, and only when this program does not own the clipboard or selection of that
    // mode.
    return !ours && onX11();
}

std::optional<QString> TextAtHand(QClipboard::Mode mode)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const bool ours = mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    const QMimeData *data = clipboard->mimeData(mode);
    if (!data)
        return std::nullopt;
    if (!ours)
        return textOfBytes(data); // elsewhere the toolkit hands over the bytes as they came
    if (!data->hasText())
        return std::nullopt;
    return data->text();
}

bool OffersText(const QMimeData *data)
{
    // COMPOUND_TEXT also counts as text, since an X11 program may offer only that.
    return data->hasText() || data->hasFormat(kPlainUtf8) || data->hasFormat(QStringLiteral("COMPOUND_TEXT"));
}

std::optional<TextBuffer> DroppedText(const QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    TextBuffer text;
    // The platform's own data comes from another program; anything else
    // was made in this one, and holds the characters themselves.
    if (!data->inherits("QInternalMimeData")) {
        if (!data->hasText())
            return std::nullopt;
        text.append(data->text());
        return text;
    }
    if (onX11()) {
        // The X11 drop data is read through a transfer of the XdndSelection, and this call waits
        // until it finishes.
        SelectionTransfer *transfer = SelectionTransfer::Start("XdndSelection");
        transfer->waitForFinished();
        if (transfer->outcome() != SelectionTransfer::Outcome::Text)
            return std::nullopt;
        return transfer->takeText();
    }
    // Elsewhere the platform data's bytes are decoded as other programs' clipboard data is.
    const std::optional<QString> characters = textOfBytes(data);
    if (!characters)
        return std::nullopt;
    text.append(*characters);
    return text;
}
