#include "textarea.h"

#include <QKeyEvent>
#include <QPainter>
#include <cmath>
#include <QMimeData>

TextArea::TextArea(QWidget *parent)
    : QPlainTextEdit(parent)
{
}

void TextArea::setText(const QString &text)
{
    const QTextOption::WrapMode mode = wrapModeFor(text);
    if (mode != wordWrapMode()) {
        // Empty first: a new wrap mode lays out what the area holds again,
        // and the old text may be the long run that word wrapping chokes on.
        clear();
        setWordWrapMode(mode);
    }
    setPlainText(text);
}

namespace {

// Draws a frame's four lines one device pixel wide on the outermost whole
// device pixels of its parent, above the parent's scroll bar and text.
class FrameLines final : public QWidget
{
public:
    explicit FrameLines(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal ratio = devicePixelRatioF();
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Window).darker(140));
        pen.setCosmetic(true);
        pen.setWidth(1);
        painter.setPen(pen);
        // Lines through the centres of the first and last whole device
        // pixels, found from where the widget sits in its window.
        const QPoint origin = mapTo(window(), QPoint(0, 0));
        auto first = [ratio](int at) { return (std::ceil(at * ratio) + 0.5) / ratio - at; };
        auto last = [ratio](int at, int length) { return (std::floor((at + length) * ratio) - 0.5) / ratio - at; };
        const qreal left = first(origin.x());
        const qreal top = first(origin.y());
        const qreal right = last(origin.x(), width());
        const qreal bottom = last(origin.y(), height());
        painter.drawLine(QPointF(left, top), QPointF(right, top));
        painter.drawLine(QPointF(left, bottom), QPointF(right, bottom));
        painter.drawLine(QPointF(left, top), QPointF(left, bottom));
        painter.drawLine(QPointF(right, top), QPointF(right, bottom));
    }
};

} // namespace

// At a fractional scale the style's one-point frame lines fall between
// device pixels, and the scroll bar and the text, rounded to whole pixels,
// cover them: then the lines are drawn again above everything.
bool TextArea::event(QEvent *event)
{
    const bool handled = QPlainTextEdit::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ScreenChangeInternal:
    case QEvent::Resize:
    case QEvent::Move: {
        const qreal ratio = devicePixelRatioF();
        const bool fractional = !qFuzzyCompare(ratio, std::round(ratio)) && frameShape() != QFrame::NoFrame;
        if (fractional && !m_frameLines)
            m_frameLines = new FrameLines(this);
        if (m_frameLines) {
            m_frameLines->setVisible(fractional);
            m_frameLines->setGeometry(rect());
            m_frameLines->raise();
        }
        break;
    }
    default:
        break;
    }
    return handled;
}

void TextArea::keyPressEvent(QKeyEvent *event)
{
    // Keys held with Alt or Meta are commands for the menus, never text.
    if ((event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) && !event->text().isEmpty()) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextArea::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText()) {
        // Only ever towards wrapping anywhere: going back would lay out
        // what the area already holds by words.
        if (wrapModeFor(source->text()) == QTextOption::WrapAnywhere)
            setWordWrapMode(QTextOption::WrapAnywhere);
    }
    QPlainTextEdit::insertFromMimeData(source);
}

QTextOption::WrapMode TextArea::wrapModeFor(QStringView text)
{
    qsizetype run = 0;
    qsizetype longest = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest > kLongestWordWrappedRun ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}
