#pragma once

#include "texteditor.h"

#include <QAccessible>
#include <QObject>
#include <QRect>

// What a screen reader is told of a text control, asked of the control
// through this interface (not by knowing its class): its editor, where its
// characters are on the screen, and its rows as shown.
class AccessibleTextSource
{
public:
    virtual ~AccessibleTextSource() = default;
    virtual TextEditor &accessibleEditor() = 0;
    virtual bool accessibleIsMultiLine() const = 0;
    // The rectangle of the character at `position` in the control's
    // coordinates; empty when it is not in view.
    virtual QRect accessibleCharacterRect(qsizetype position) const = 0;
    virtual qsizetype accessiblePositionAt(const QPoint &point) const = 0;
    // The row shown for `position`, moved `delta` rows on: its start and its
    // end as a screen reader reads it. False when there is none.
    virtual bool accessibleRowAround(qsizetype position, int delta, qsizetype *start, qsizetype *end) const = 0;
    // Brings `position` into view.
    virtual void accessibleShow(qsizetype position) = 0;
};

#define AccessibleTextSource_iid "org.example.benri.AccessibleTextSource"
Q_DECLARE_INTERFACE(AccessibleTextSource, AccessibleTextSource_iid)

// The answers of the text interface that depend only on the text: items
// (characters, words, sentences, lines, paragraphs) before, at and after an
// offset, and the runs of one format. Each looks only at the stretch of
// text it is asked about, so that a control holding megabytes answers as
// quickly as a short one. Offsets -1 (the end) and -2 (the cursor) are
// understood as the toolkit's interfaces understand them.
class AccessibleText
{
public:
    explicit AccessibleText(AccessibleTextSource &source)
        : m_source(source)
    {
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const;
    // The run of one format around `offset`: all the text is one font and
    // colour, so in an area a run is the paragraph, with its break, as the
    // plain text edit answers; a field answers an empty run, as the line edit.
    QString attributes(int offset, int *start, int *end) const;

private:
    QString around(int which, int offset, QAccessible::TextBoundaryType type, int *start, int *end) const;

    AccessibleTextSource &m_source;
};
