#include "accessibility.h"

#include "canvas.h"
#include "textarea.h"
#include "textfield.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

QAccessibleInterface *makeInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("TextField"))
        return new TextFieldAccessible(static_cast<TextField *>(object));
    if (className == QLatin1String("Canvas"))
        return new CanvasAccessible(static_cast<Canvas *>(object));
    return nullptr;
}

// A piece of a longer text, seen through the text interface so that Qt's
// own boundary rules can be run on it.
class TextPiece final : public QAccessibleTextInterface
{
public:
    explicit TextPiece(QString text)
        : m_text(std::move(text))
    {
    }
    QString text(int startOffset, int endOffset) const override
    {
        return m_text.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(m_text.size()); }

    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QString m_text;
};

enum class Which { Before = -1, At = 0, After = 1 };

// Item boundaries decided by fewer characters than this on either side of a
// cut are not trusted; the piece is widened instead.
constexpr qsizetype kMargin = 32;
constexpr qsizetype kFirstRadius = 256;

// The line before, at or after `offset`; a line ends just after its line
// feed. Looks only as far as the nearest line feeds.
QString lineAround(const QString &text, Which which, qsizetype offset, int *startOffset, int *endOffset)
{
    const qsizetype n = text.size();
    if (which == Which::After) {
        const qsizetype feed = text.indexOf(u'\n', std::min(offset, n - 1));
        if (feed < 0)
            return {};
        offset = feed + 1;
    } else if (which == Which::Before) {
        const qsizetype feed = text.lastIndexOf(u'\n', std::max<qsizetype>(offset - 1, 0));
        if (feed < 0)
            return {};
        offset = feed;
    }
    const qsizetype start = offset > 0 ? text.lastIndexOf(u'\n', offset - 1) + 1 : 0;
    qsizetype end = text.indexOf(u'\n', std::min(offset, n - 1)) + 1;
    if (end <= 0 || end > n)
        end = n;
    *startOffset = int(start);
    *endOffset = int(end);
    return text.mid(start, end - start);
}

// The item at `offset`: back to the nearest item edge and forward to the
// next, as the toolkit's own text interface finds it. That one never returns
// when the text does not start with an item and the offset is 0, or when an
// item ends at the very end and the offset is there; this one answers with
// the stretch up to the first edge, or with nothing at the end.
QString itemAt(const QString &text, qsizetype offset, QAccessible::TextBoundaryType type, int *startOffset,
               int *endOffset)
{
    const qsizetype n = text.size();
    *startOffset = *endOffset = -1;
    if (n == 0 || offset < 0 || offset > n || (offset == n && type == QAccessible::CharBoundary))
        return {};
    const QTextBoundaryFinder::BoundaryType kind = type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                   : type == QAccessible::SentenceBoundary
                                                       ? QTextBoundaryFinder::Sentence
                                                       : QTextBoundaryFinder::Grapheme;
    constexpr auto edge = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    QTextBoundaryFinder finder(kind, text);
    finder.setPosition(offset);
    while (!(finder.boundaryReasons() & edge) && finder.position() > 0)
        finder.toPreviousBoundary();
    const qsizetype start = finder.position();
    qsizetype next;
    do
        next = finder.toNextBoundary();
    while (next >= 0 && next < n && !(finder.boundaryReasons() & edge));
    const qsizetype end = next < 0 ? n : next;
    *startOffset = int(start);
    *endOffset = int(end);
    return text.mid(start, end - start);
}

// The text item of the given kind before, at or after `offset`, with the
// answers of Qt's own text interface, found in a piece of the text around
// the offset that is widened only while the item may reach past its cuts.
QString itemAround(const QString &text, Which which, qsizetype offset, QAccessible::TextBoundaryType type,
                   int *startOffset, int *endOffset)
{
    const qsizetype n = text.size();
    *startOffset = *endOffset = -1;
    if (offset == -1)
        offset = n;
    const bool outside = which == Which::Before ? (offset <= 0 || offset > n)
                         : which == Which::After ? (offset < 0 || offset >= n)
                                                 : (offset < 0 || offset > n);
    if (n == 0 || outside)
        return {};
    if (type == QAccessible::NoBoundary) {
        if (which != Which::At)
            return {};
        *startOffset = 0;
        *endOffset = int(n);
        return text;
    }
    if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary)
        return lineAround(text, which, offset, startOffset, endOffset);

    for (qsizetype radius = kFirstRadius;; radius *= 2) {
        const qsizetype lo = std::max<qsizetype>(0, offset - radius);
        const qsizetype hi = std::min(n, offset + radius);
        const TextPiece piece(text.mid(lo, hi - lo));
        const int local = int(offset - lo);
        int s = -1;
        int e = -1;
        QString found;
        switch (which) {
        case Which::Before: found = piece.QAccessibleTextInterface::textBeforeOffset(local, type, &s, &e); break;
        case Which::At: found = itemAt(piece.text(0, piece.characterCount()), local, type, &s, &e); break;
        case Which::After: found = piece.QAccessibleTextInterface::textAfterOffset(local, type, &s, &e); break;
        }
        const bool cutBefore = lo > 0;
        const bool cutAfter = hi < n;
        bool trusted;
        if (s < 0) // nothing found: true only if the piece was not cut on the side looked at
            trusted = which == Which::At || (which == Which::Before ? !cutBefore : !cutAfter);
        else
            trusted = (!cutBefore || s >= kMargin) && (!cutAfter || (hi - lo) - e >= kMargin);
        if (trusted || (!cutBefore && !cutAfter)) {
            *startOffset = s < 0 ? s : int(lo + s);
            *endOffset = e < 0 ? e : int(lo + e);
            return found;
        }
    }
}

} // namespace

void InstallAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

// ---- TextFieldAccessible -----------------------------------------------------

TextFieldAccessible::TextFieldAccessible(TextField *field)
    : QAccessibleWidget(field, QAccessible::EditableText)
{
}

TextField *TextFieldAccessible::field() const
{
    return static_cast<TextField *>(widget());
}

QString TextFieldAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return field()->text();
    return QAccessibleWidget::text(t);
}

void TextFieldAccessible::setText(QAccessible::Text t, const QString &text)
{
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    if (!field()->isReadOnly())
        field()->setText(text);
}

QAccessible::State TextFieldAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.readOnly = field()->isReadOnly();
    state.selectableText = true;
    state.multiLine = qobject_cast<TextArea *>(field()) != nullptr;
    return state;
}

void *TextFieldAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

void TextFieldAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

QString TextFieldAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One font and colour throughout: there are no attributes to tell.
    *startOffset = *endOffset = offset;
    return {};
}

int TextFieldAccessible::cursorPosition() const
{
    return int(field()->cursorPosition());
}

QRect TextFieldAccessible::characterRect(int offset) const
{
    const QRect r = field()->characterRect(offset);
    if (r.isEmpty())
        return {};
    return QRect(field()->mapToGlobal(r.topLeft()), r.size());
}

int TextFieldAccessible::selectionCount() const
{
    return field()->hasSelectedText() ? 1 : 0;
}

int TextFieldAccessible::offsetAtPoint(const QPoint &point) const
{
    return int(field()->positionAt(field()->mapFromGlobal(point)));
}

void TextFieldAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0)
        return;
    // With nothing selected there is no range, as the toolkit's line edit says.
    if (!field()->hasSelectedText()) {
        *startOffset = *endOffset = -1;
        return;
    }
    *startOffset = int(field()->selectionStart());
    *endOffset = int(field()->selectionStart() + field()->selectionLength());
}

QString TextFieldAccessible::text(int startOffset, int endOffset) const
{
    if (startOffset > endOffset)
        return {};
    return field()->text().mid(startOffset, endOffset - startOffset);
}

QString TextFieldAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int *startOffset, int *endOffset) const
{
    if (offset == -2)
        offset = cursorPosition();
    if (boundaryType == QAccessible::LineBoundary && qobject_cast<TextArea *>(field()))
        return rowAround(offset, -1, startOffset, endOffset);
    return itemAround(field()->text(), Which::Before, offset, boundaryType, startOffset, endOffset);
}

QString TextFieldAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const
{
    if (offset == -2)
        offset = cursorPosition();
    if (boundaryType == QAccessible::LineBoundary && qobject_cast<TextArea *>(field()))
        return rowAround(offset, 1, startOffset, endOffset);
    return itemAround(field()->text(), Which::After, offset, boundaryType, startOffset, endOffset);
}

QString TextFieldAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                          int *endOffset) const
{
    if (offset == -2)
        offset = cursorPosition();
    if (boundaryType == QAccessible::LineBoundary && qobject_cast<TextArea *>(field()))
        return rowAround(offset, 0, startOffset, endOffset);
    return itemAround(field()->text(), Which::At, offset, boundaryType, startOffset, endOffset);
}

// In a text area a line is a row as shown, as in the toolkit's text edits.
QString TextFieldAccessible::rowAround(int offset, int delta, int *startOffset, int *endOffset) const
{
    const auto *area = static_cast<const TextArea *>(field());
    const qsizetype n = area->text().size();
    *startOffset = *endOffset = -1;
    if (offset == -1)
        offset = int(n);
    qsizetype start = 0;
    qsizetype end = 0;
    if (offset < 0 || offset > n || !area->rowAround(offset, delta, &start, &end))
        return {};
    *startOffset = int(start);
    *endOffset = int(end);
    return area->text().mid(start, end - start);
}

void TextFieldAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        field()->deselect();
}

void TextFieldAccessible::setCursorPosition(int position)
{
    field()->setCursorPosition(position);
}

void TextFieldAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    field()->setSelection(startOffset, endOffset - startOffset);
}

int TextFieldAccessible::characterCount() const
{
    return int(field()->text().size());
}

void TextFieldAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    field()->setCursorPosition(endIndex);
    field()->setCursorPosition(startIndex);
}

void TextFieldAccessible::deleteText(int startOffset, int endOffset)
{
    if (field()->isReadOnly())
        return;
    field()->setSelection(startOffset, endOffset - startOffset);
    field()->del();
}

void TextFieldAccessible::insertText(int offset, const QString &text)
{
    if (field()->isReadOnly())
        return;
    field()->setCursorPosition(offset);
    field()->insert(text);
}

void TextFieldAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (field()->isReadOnly())
        return;
    field()->setSelection(startOffset, endOffset - startOffset);
    field()->insert(text);
}

// ---- CanvasAccessible --------------------------------------------------------

CanvasAccessible::CanvasAccessible(Canvas *canvas)
    : QAccessibleWidget(canvas, QAccessible::Graphic)
{
}

Canvas *CanvasAccessible::canvas() const
{
    return static_cast<Canvas *>(widget());
}

void *CanvasAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::ImageInterface)
        return static_cast<QAccessibleImageInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString CanvasAccessible::imageDescription() const
{
    return text(QAccessible::Description);
}

QSize CanvasAccessible::imageSize() const
{
    return canvas()->backdrop().size();
}

QPoint CanvasAccessible::imagePosition() const
{
    return canvas()->mapToGlobal(QPoint(0, 0));
}
