#pragma once

#include <QPlainTextEdit>

// A multi-line text area that stays quick with very long lines.
//
// Wrapping at word boundaries searches each long unbroken run again for
// every line it makes, which takes minutes for a percent-encoded megabyte.
// Texts with such runs are wrapped at any character instead; the text itself
// is never changed.
class TextArea : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TextArea(QWidget *parent = nullptr);

    // Replaces the whole text, choosing the wrap mode for it first.
    void setText(const QString &text);

    // The longest run without white space that still wraps at word boundaries.
    static constexpr qsizetype kLongestWordWrappedRun = 2000;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    static QTextOption::WrapMode wrapModeFor(QStringView text);
    QWidget *m_frameLines = nullptr; // the frame drawn again at fractional scales
};
