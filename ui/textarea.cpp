#include "textarea.h"

#include <QKeyEvent>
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
