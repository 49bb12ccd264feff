#include "textarea.h"

#include <QMimeData>

TextArea::TextArea(QWidget *parent)
    : QPlainTextEdit(parent)
{
}

void TextArea::setText(const QString &text)
{
    chooseWrapFor(text);
    setPlainText(text);
}

void TextArea::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText()) {
        // The new run may join text on either side of the cursor.
        const QString text = source->text();
        if (text.size() > kLongestWordWrappedRun / 2)
            chooseWrapFor(text);
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void TextArea::chooseWrapFor(QStringView text)
{
    qsizetype run = 0;
    qsizetype longest = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    const bool anywhere = longest > kLongestWordWrappedRun;
    setWordWrapMode(anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
}
