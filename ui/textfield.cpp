#include "textfield.h"

#include "clipboardtext.h"
#include "accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QInputMethod>
#include <QMimeData>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace {

constexpr int kHorizontalMargin = 2; // as the style's line edits leave
constexpr qsizetype kContext = 64;   // characters looked at around a position
constexpr qsizetype kSurrounding = 1024; // characters shown to input methods on each side of the cursor

// One display character for each character of the text, so positions match.
QChar shown(QChar c)
{
    if (c == u'\n')
        return QChar(0x21B5); // ↵
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
        return QChar(u' ');
    return c;
}

// Whether the key types its text. With Control, Alt or Meta held it is a
// command (Alt+F opens the File menu), never text.
bool typesText(const QKeyEvent *key)
{
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint()
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

struct TextField::Visible
{
    qsizetype start = 0;
    QTextLayout layout;
};

TextField::TextField(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAcceptDrops(true);
    InstallAccessibleFactory();
}

TextField::~TextField() = default;

void TextField::setText(const QString &text)
{
    resetText(text, text.size());
}

void TextField::resetText(const QString &text, qsizetype cursor)
{
    const QString old = m_text;
    m_text = text;
    m_first = 0;
    m_undo.clear();
    m_redo.clear();
    textReplaced(0, old.size(), m_text.size());
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, old, m_text);
        QAccessible::updateAccessibility(&event);
    }
    cursor = std::clamp<qsizetype>(cursor, 0, m_text.size());
    setCursorAndAnchor(cursor, cursor);
    ensureCursorVisible();
    update();
    emit textChanged(m_text);
}

void TextField::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.readOnly = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void TextField::setCursorPosition(qsizetype position)
{
    moveCursor(position, false);
}

QString TextField::selectedText() const
{
    return m_text.mid(selectionStart(), selectionLength());
}

void TextField::setSelection(qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype end = std::clamp<qsizetype>(start + length, 0, m_text.size());
    setCursorAndAnchor(end, start);
    ensureCursorVisible();
    update();
}

void TextField::deselect()
{
    setCursorAndAnchor(m_cursor, m_cursor);
    ensureCursorVisible();
    update();
}

void TextField::home(bool mark)
{
    moveCursor(0, mark);
}

void TextField::end(bool mark)
{
    moveCursor(m_text.size(), mark);
}

void TextField::selectAll()
{
    setCursorAndAnchor(m_text.size(), 0);
    ensureCursorVisible();
    update();
}

void TextField::undo()
{
    if (m_undo.isEmpty())
        return;
    const Edit e = m_undo.takeLast();
    m_text.replace(e.position, e.inserted.size(), e.removed);
    textReplaced(e.position, e.inserted.size(), e.removed.size());
    announceEdit(e.position, e.inserted, e.removed);
    setCursorAndAnchor(e.cursorBefore, e.anchorBefore);
    m_redo.append(e);
    ensureCursorVisible();
    update();
    emit textChanged(m_text);
    emit textEdited(m_text);
}

void TextField::redo()
{
    if (m_redo.isEmpty())
        return;
    const Edit e = m_redo.takeLast();
    m_text.replace(e.position, e.removed.size(), e.inserted);
    textReplaced(e.position, e.removed.size(), e.inserted.size());
    announceEdit(e.position, e.removed, e.inserted);
    setCursorAndAnchor(e.position + e.inserted.size(), e.position + e.inserted.size());
    m_undo.append(e);
    ensureCursorVisible();
    update();
    emit textChanged(m_text);
    emit textEdited(m_text);
}

void TextField::cut()
{
    if (m_readOnly || !hasSelectedText())
        return;
    copy();
    del();
}

void TextField::copy() const
{
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
}

void TextField::insert(const QString &text)
{
    if (!text.isEmpty() || hasSelectedText())
        insertTyped(text);
}

void TextField::paste()
{
    if (m_readOnly)
        return;
    const QString pasted = ClipboardText();
    if (!pasted.isEmpty() || hasSelectedText())
        insertTyped(pasted);
}

void TextField::del()
{
    if (m_readOnly)
        return;
    if (hasSelectedText())
        replace(selectionStart(), selectionLength(), QString(), true);
    else if (m_cursor < m_text.size())
        replace(m_cursor, nextPosition(m_cursor) - m_cursor, QString(), true);
}

// ---- geometry and layout ---------------------------------------------------

void TextField::textReplaced(qsizetype, qsizetype, qsizetype)
{
}

QSize TextField::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(font());
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    const QSize content(fm.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin,
                        std::max(fm.height(), 14) + 2);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, this);
}

QSize TextField::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.maxWidth() + 8, fm.height() + 4);
}

QRect TextField::textRect() const
{
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return r.adjusted(kHorizontalMargin, 0, -kHorizontalMargin, 0);
}

// More characters than can possibly be seen: the narrowest glyph is taken
// as at least a quarter of the average width.
qsizetype TextField::visibleCapacity() const
{
    const QFontMetrics fm(font());
    const int narrow = std::max(1, fm.averageCharWidth() / 4);
    return textRect().width() / narrow + 4;
}

// Never starts in the middle of a surrogate pair.
qsizetype TextField::alignedStart(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    if (position > 0 && position < m_text.size() && m_text.at(position).isLowSurrogate()
        && m_text.at(position - 1).isHighSurrogate())
        --position;
    return position;
}

// The input method's own look for each clause of what is being composed,
// placed at `at`; underlined whole when it gives none.
QList<QTextLayout::FormatRange> TextField::preeditFormatsAt(int at) const
{
    QList<QTextLayout::FormatRange> formats;
    if (m_preeditFormats.isEmpty()) {
        QTextLayout::FormatRange underline;
        underline.start = at;
        underline.length = int(m_preedit.size());
        underline.format.setFontUnderline(true);
        formats.append(underline);
    }
    for (QTextLayout::FormatRange clause : m_preeditFormats) {
        clause.start += at;
        formats.append(clause);
    }
    return formats;
}

std::unique_ptr<TextField::Visible> TextField::layoutFrom(qsizetype start) const
{
    auto v = std::make_unique<Visible>();
    v->start = start;
    const qsizetype count = std::min(visibleCapacity(), m_text.size() - start);
    QString display = m_text.mid(start, count);
    for (QChar &c : display)
        c = shown(c);
    QList<QTextLayout::FormatRange> formats;
    if (!m_preedit.isEmpty() && m_cursor >= start && m_cursor <= start + count) {
        const int at = int(m_cursor - start);
        display.insert(at, m_preedit);
        formats = preeditFormatsAt(at);
    }
    v->layout.setText(display);
    v->layout.setFont(font());
    v->layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    v->layout.setTextOption(option);
    v->layout.setFormats(formats);
    v->layout.beginLayout();
    QTextLine line = v->layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e9);
    v->layout.endLayout();
    return v;
}

qsizetype TextField::positionAt(const QPoint &point) const
{
    const auto v = layoutFrom(m_first);
    const QTextLine line = v->layout.lineAt(0);
    if (!line.isValid())
        return m_first;
    const int local = line.xToCursor(point.x() - textRect().left(), QTextLine::CursorBetweenCharacters);
    return std::clamp<qsizetype>(m_first + local, 0, m_text.size());
}

QRect TextField::characterRect(qsizetype position) const
{
    if (position < m_first || position >= m_text.size())
        return {};
    const auto v = layoutFrom(m_first);
    const QTextLine line = v->layout.lineAt(0);
    const qsizetype local = position - m_first;
    if (!line.isValid() || local >= v->layout.text().size())
        return {};
    const QRect r = textRect();
    const qreal left = line.cursorToX(int(local));
    const qreal right = line.cursorToX(int(local + 1));
    if (left > r.width())
        return {};
    const QFontMetrics fm(font());
    const int top = r.top() + (r.height() - fm.height()) / 2;
    return QRect(QPoint(r.left() + qRound(left), top), QSize(std::max(1, qRound(right - left)), fm.height()));
}

// Moves the view so that the cursor can be seen, looking only at the
// characters near it.
void TextField::ensureCursorVisible()
{
    scrollToCursor();
    // The view has settled: the input method hears where the caret is now.
    updateMicroFocus();
}

void TextField::scrollToCursor()
{
    const int width = std::max(1, textRect().width());
    const qsizetype capacity = visibleCapacity();
    m_first = alignedStart(std::min(m_first, m_text.size()));
    if (m_cursor < m_first) {
        m_first = alignedStart(m_cursor);
        return;
    }
    if (m_cursor - m_first < capacity) {
        const auto v = layoutFrom(m_first);
        const QTextLine line = v->layout.lineAt(0);
        const qsizetype at = m_cursor - m_first + (m_preedit.isEmpty() ? 0 : m_preeditCursor);
        if (line.isValid() && line.cursorToX(int(at)) <= width - 1)
            return;
    }
    // Lay out the stretch that ends at the cursor and start where it fits.
    const qsizetype from = alignedStart(std::max<qsizetype>(0, m_cursor - capacity));
    const auto v = layoutFrom(from);
    const QTextLine line = v->layout.lineAt(0);
    if (!line.isValid())
        return;
    const qreal cursorX = line.cursorToX(int(m_cursor - from + (m_preedit.isEmpty() ? 0 : m_preeditCursor)));
    qsizetype start = m_cursor - from;
    while (start > 0 && cursorX - line.cursorToX(int(start - 1)) <= width - 1)
        --start;
    m_first = alignedStart(from + start);
}

qsizetype TextField::nextPosition(qsizetype from) const
{
    if (from >= m_text.size())
        return m_text.size();
    const qsizetype base = from;
    const QString slice = m_text.mid(base, kContext);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, slice);
    finder.setPosition(0);
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? std::min(m_text.size(), from + 1) : base + next;
}

qsizetype TextField::previousPosition(qsizetype from) const
{
    if (from <= 0)
        return 0;
    const qsizetype base = std::max<qsizetype>(0, from - kContext);
    const QString slice = m_text.mid(base, from - base);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, slice);
    finder.setPosition(slice.size());
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? from - 1 : base + previous;
}

// Word moves follow the toolkit's line edit (its text layout's word stops),
// over a stretch of text that is widened until the move ends inside it: a
// move costs what it passes over, whatever the length of the text.
qsizetype TextField::wordForward(qsizetype from) const
{
    return wordForwardWithin(from, m_text.size());
}

qsizetype TextField::wordBackward(qsizetype from) const
{
    return wordBackwardWithin(from, 0);
}

qsizetype TextField::wordForwardWithin(qsizetype from, qsizetype end) const
{
    for (qsizetype span = 256;; span *= 2) {
        const qsizetype to = std::min(end, from + span);
        const QTextLayout piece(m_text.mid(from, to - from));
        const qsizetype moved = piece.nextCursorPosition(0, QTextLayout::SkipWords);
        if (from + moved < to || to == end)
            return from + moved;
    }
}

qsizetype TextField::wordBackwardWithin(qsizetype from, qsizetype start) const
{
    for (qsizetype span = 256;; span *= 2) {
        const qsizetype lo = std::max(start, from - span);
        const QTextLayout piece(m_text.mid(lo, from - lo));
        const qsizetype at = piece.previousCursorPosition(int(from - lo), QTextLayout::SkipWords);
        if (at > 0 || lo == start)
            return lo + at;
    }
}

// The word under `position`, as a double click in the toolkit's line edit
// selects it: trailing white space left out.
void TextField::selectWordAt(qsizetype position)
{
    const qsizetype next = std::min(position + 1, m_text.size());
    const qsizetype start = wordBackward(next);
    qsizetype end = wordForward(start);
    while (end > position && m_text.at(end - 1).isSpace())
        --end;
    setCursorAndAnchor(end, start);
    ensureCursorVisible();
    update();
}

// ---- editing ---------------------------------------------------------------

void TextField::moveCursor(qsizetype position, bool mark)
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    setCursorAndAnchor(position, mark ? m_anchor : position);
    ensureCursorVisible();
    restartBlink();
    update();
}

void TextField::setCursorAndAnchor(qsizetype cursor, qsizetype anchor)
{
    const qsizetype oldCursor = m_cursor;
    const qsizetype oldAnchor = m_anchor;
    m_cursor = cursor;
    m_anchor = anchor;
    const bool hadSelection = oldCursor != oldAnchor;
    const bool selectionChanged = (hadSelection || hasSelectedText())
        && std::minmax(oldCursor, oldAnchor) != std::minmax(cursor, anchor);
    if (QAccessible::isActive()) {
        // As the toolkit's line edit tells them: a changed selection (none
        // is -1 to -1) with the cursor, then the caret when nothing is selected.
        if (selectionChanged) {
            const bool none = !hasSelectedText();
            QAccessibleTextSelectionEvent event(this, none ? -1 : int(selectionStart()),
                                                none ? -1 : int(selectionStart() + selectionLength()));
            event.setCursorPosition(int(m_cursor));
            QAccessible::updateAccessibility(&event);
        }
        if (cursor != oldCursor && !hasSelectedText()) {
            QAccessibleTextCursorEvent event(this, int(m_cursor));
            QAccessible::updateAccessibility(&event);
        }
    }
}

void TextField::announceEdit(qsizetype position, const QString &removed, const QString &inserted)
{
    if (!QAccessible::isActive())
        return;
    // A replacement is told as the removal, then the insertion.
    if (!removed.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, int(position), removed);
        QAccessible::updateAccessibility(&event);
    }
    if (!inserted.isEmpty()) {
        QAccessibleTextInsertEvent event(this, int(position), inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void TextField::replace(qsizetype position, qsizetype length, const QString &with, bool userEdit)
{
    Edit e{position, m_text.mid(position, length), with, m_cursor, m_anchor};
    m_text.replace(position, length, with);
    textReplaced(position, length, with.size());
    announceEdit(position, e.removed, with);
    setCursorAndAnchor(position + with.size(), position + with.size());
    // Typing runs merge into one undo step.
    if (!m_undo.isEmpty() && e.removed.isEmpty() && with.size() == 1 && m_undo.last().removed.isEmpty()
        && m_undo.last().position + m_undo.last().inserted.size() == position && (with != QLatin1String(" ") || !m_spaceEndsTypingStep)
        && with != QLatin1String("\n") && !m_undo.last().inserted.endsWith(u'\n')) {
        m_undo.last().inserted += with;
    } else {
        m_undo.append(e);
    }
    m_redo.clear();
    ensureCursorVisible();
    restartBlink();
    update();
    emit textChanged(m_text);
    if (userEdit)
        emit textEdited(m_text);
}

void TextField::insertTyped(const QString &text)
{
    replace(selectionStart(), selectionLength(), text, true);
}

// ---- events ----------------------------------------------------------------

bool TextField::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Editing keys belong to the field, not to the menu's shortcuts.
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence::StandardKey owned[] = {
            QKeySequence::Copy,          QKeySequence::Cut,         QKeySequence::Paste,
            QKeySequence::Undo,          QKeySequence::Redo,        QKeySequence::SelectAll,
            QKeySequence::Delete,        QKeySequence::MoveToStartOfLine, QKeySequence::MoveToEndOfLine,
            QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine, QKeySequence::MoveToNextWord,
            QKeySequence::MoveToPreviousWord, QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
            QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
        };
        for (const auto standard : owned) {
            if (key->matches(standard)) {
                event->accept();
                return true;
            }
        }
        if (typesText(key)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TextField::keyPressEvent(QKeyEvent *event)
{
    const qsizetype cursorBefore = m_cursor;
    const qsizetype anchorBefore = m_anchor;
    keyPress(event);
    if (hasSelectedText() && (m_cursor != cursorBefore || m_anchor != anchorBefore))
        copyToSelection();
}

void TextField::keyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit returnPressed();
        event->ignore(); // the window's default button may take it
        return;
    }
    if (event->matches(QKeySequence::MoveToNextChar))
        moveCursor(hasSelectedText() ? std::max(m_cursor, m_anchor) : nextPosition(m_cursor), false);
    else if (event->matches(QKeySequence::MoveToPreviousChar))
        moveCursor(hasSelectedText() ? selectionStart() : previousPosition(m_cursor), false);
    else if (event->matches(QKeySequence::SelectNextChar))
        moveCursor(nextPosition(m_cursor), true);
    else if (event->matches(QKeySequence::SelectPreviousChar))
        moveCursor(previousPosition(m_cursor), true);
    else if (event->matches(QKeySequence::MoveToNextWord))
        moveCursor(wordForward(m_cursor), false);
    else if (event->matches(QKeySequence::MoveToPreviousWord))
        moveCursor(wordBackward(m_cursor), false);
    else if (event->matches(QKeySequence::SelectNextWord))
        moveCursor(wordForward(m_cursor), true);
    else if (event->matches(QKeySequence::SelectPreviousWord))
        moveCursor(wordBackward(m_cursor), true);
    else if (event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord)) {
        if (!m_readOnly) {
            if (!hasSelectedText())
                moveCursor(event->matches(QKeySequence::DeleteEndOfWord) ? wordForward(m_cursor)
                                                                         : wordBackward(m_cursor),
                           true);
            if (hasSelectedText())
                del();
        }
    }
    else if (event->matches(QKeySequence::MoveToStartOfLine) || event->matches(QKeySequence::MoveToStartOfBlock)
             || event->matches(QKeySequence::MoveToStartOfDocument))
        home(false);
    else if (event->matches(QKeySequence::MoveToEndOfLine) || event->matches(QKeySequence::MoveToEndOfBlock)
             || event->matches(QKeySequence::MoveToEndOfDocument))
        end(false);
    else if (event->matches(QKeySequence::SelectStartOfLine) || event->matches(QKeySequence::SelectStartOfBlock)
             || event->matches(QKeySequence::SelectStartOfDocument))
        home(true);
    else if (event->matches(QKeySequence::SelectEndOfLine) || event->matches(QKeySequence::SelectEndOfBlock)
             || event->matches(QKeySequence::SelectEndOfDocument))
        end(true);
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::Cut))
        cut();
    else if (event->matches(QKeySequence::Paste))
        paste();
    else if (event->matches(QKeySequence::Undo))
        undo();
    else if (event->matches(QKeySequence::Redo))
        redo();
    else if (event->matches(QKeySequence::Delete))
        del();
    else if (event->key() == Qt::Key_Backspace && !m_readOnly) {
        if (hasSelectedText())
            del();
        else if (m_cursor > 0) {
            // Backspace takes one code point, as line edits do.
            qsizetype from = m_cursor - 1;
            if (from > 0 && m_text.at(from).isLowSurrogate() && m_text.at(from - 1).isHighSurrogate())
                --from;
            replace(from, m_cursor - from, QString(), true);
        }
    } else if (!m_readOnly && typesText(event)) {
        insertTyped(event->text());
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void TextField::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    // In the order the toolkit's line edit takes them: the selection goes
    // when input arrives, then the replacement (reconversion), the commit,
    // a selection the input method asks for, and the new preedit.
    const QString commit = event->commitString();
    const bool input = !commit.isEmpty() || event->preeditString() != m_preedit || event->replacementLength() > 0;
    if (input && hasSelectedText())
        replace(selectionStart(), selectionLength(), QString(), true);
    qsizetype after = m_cursor; // where the cursor ends when nothing is committed
    if (event->replacementStart() <= 0)
        after += commit.size() - std::min<qsizetype>(-event->replacementStart(), event->replacementLength());
    const qsizetype at = std::clamp<qsizetype>(m_cursor + event->replacementStart(), 0, m_text.size());
    const qsizetype length = std::clamp<qsizetype>(event->replacementLength(), 0, m_text.size() - at);
    if (length > 0 || !commit.isEmpty())
        replace(at, length, commit, true);
    if (commit.isEmpty()) {
        after = std::clamp<qsizetype>(after, 0, m_text.size());
        setCursorAndAnchor(after, after);
    }
    for (const QInputMethodEvent::Attribute &a : event->attributes()) {
        if (a.type != QInputMethodEvent::Selection)
            continue;
        const qsizetype cursor = commit.isEmpty() ? std::clamp<qsizetype>(a.start + a.length, 0, m_text.size()) : m_cursor;
        setCursorAndAnchor(cursor, a.length ? std::clamp<qsizetype>(a.start, 0, m_text.size()) : cursor);
    }

    m_preedit = event->preeditString();
    m_preeditCursor = int(m_preedit.size());
    m_preeditCursorShown = true;
    m_preeditFormats.clear();
    for (const QInputMethodEvent::Attribute &a : event->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            m_preeditCursor = std::clamp(a.start, 0, int(m_preedit.size()));
            m_preeditCursorShown = a.length != 0;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (format.isValid() && a.length > 0)
                m_preeditFormats.append({a.start, a.length, format});
        }
    }
    ensureCursorVisible();
    update();
    event->accept();
}

void TextField::commitPreedit()
{
    if (m_preedit.isEmpty())
        return;
    // A real input method commits at once, through inputMethodEvent.
    QGuiApplication::inputMethod()->commit();
    if (m_preedit.isEmpty())
        return;
    // None did: keep what was composed, where it stands.
    const QString composed = m_preedit;
    m_preedit.clear();
    m_preeditFormats.clear();
    replace(m_cursor, 0, composed, true);
    QGuiApplication::inputMethod()->reset();
}

qsizetype TextField::surroundingStart() const
{
    return alignedStart(m_cursor - kSurrounding);
}

qsizetype TextField::surroundingEnd() const
{
    const qsizetype end = std::min(m_text.size(), m_cursor + kSurrounding);
    return end < m_text.size() && m_text.at(end).isLowSurrogate() ? end - 1 : end;
}

QRect TextField::cursorRect(qsizetype position, bool withPreedit) const
{
    const auto v = layoutFrom(m_first);
    const QTextLine line = v->layout.lineAt(0);
    const qsizetype local = position - m_first + (withPreedit && !m_preedit.isEmpty() ? m_preeditCursor : 0);
    const int x = line.isValid() && local >= 0 ? qRound(line.cursorToX(int(local))) : 0;
    const QRect r = textRect();
    return QRect(r.left() + x, r.top(), 1, r.height());
}

// Answers as the toolkit's line edit does, except that around a long text an
// input method is shown a stretch of it around the cursor, with positions
// within that stretch, and that there is no length limit.
QVariant TextField::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled() && !m_readOnly;
    case Qt::ImReadOnly:
        return m_readOnly;
    case Qt::ImCursorRectangle:
        return cursorRect(m_cursor, true);
    case Qt::ImAnchorRectangle:
        return cursorRect(std::clamp(m_anchor, m_first, m_text.size()), false);
    case Qt::ImFont:
        return font();
    case Qt::ImAbsolutePosition:
        return int(m_cursor);
    case Qt::ImSurroundingText:
        return m_text.mid(surroundingStart(), surroundingEnd() - surroundingStart());
    case Qt::ImCursorPosition:
        return int(m_cursor - surroundingStart());
    case Qt::ImAnchorPosition:
        return int(std::clamp(m_anchor, surroundingStart(), surroundingEnd()) - surroundingStart());
    case Qt::ImCurrentSelection: {
        const qsizetype from = std::max(selectionStart(), surroundingStart());
        const qsizetype to = std::min(selectionStart() + selectionLength(), surroundingEnd());
        return hasSelectedText() ? m_text.mid(from, std::max<qsizetype>(0, to - from)) : QString();
    }
    case Qt::ImTextBeforeCursor:
        return m_text.mid(surroundingStart(), m_cursor - surroundingStart());
    case Qt::ImTextAfterCursor:
        return m_text.mid(m_cursor, surroundingEnd() - m_cursor);
    case Qt::ImMaximumTextLength:
        return QVariant(); // no limit
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void TextField::mousePressEvent(QMouseEvent *event)
{
    // What is being composed stays where it was typed.
    commitPreedit();
    const QPoint point = event->position().toPoint();
    const qsizetype at = positionAt(point);
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        moveCursor(at, false); // the primary selection goes in here when the button is let go
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressPoint = point;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    m_dragPending = !shift && hasSelectedText() && at >= selectionStart() && at < selectionStart() + selectionLength();
    if (m_dragPending)
        return;
    m_selecting = true;
    moveCursor(at, shift);
}

void TextField::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (m_dragPending) {
        if ((event->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragPending = false;
            startDrag();
        }
        return;
    }
    if (!m_selecting)
        return;
    const int x = event->position().toPoint().x();
    const QRect r = textRect();
    if (x < r.left())
        moveCursor(previousPosition(m_first), true);
    else if (x > r.right())
        moveCursor(nextPosition(positionAt(QPoint(r.right(), 0))), true);
    else
        moveCursor(positionAt(QPoint(x, 0)), true);
}

void TextField::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (m_dragPending) // a click in the selection that did not drag
            moveCursor(positionAt(event->position().toPoint()), false);
        m_dragPending = false;
        m_selecting = false;
        if (hasSelectedText())
            copyToSelection();
    } else if (event->button() == Qt::MiddleButton && !m_readOnly
               && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        insert(ClipboardText(QClipboard::Selection));
    }
}

void TextField::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    commitPreedit();
    selectWordAt(positionAt(event->position().toPoint()));
    copyToSelection();
}

// On X11 whatever is selected can be pasted elsewhere with the middle button.
void TextField::copyToSelection() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && hasSelectedText())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void TextField::startDrag()
{
    auto *data = new QMimeData;
    data->setText(selectedText());
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(m_readOnly ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction);
    // Moved into another widget: it leaves this one.
    if (action == Qt::MoveAction && !m_readOnly && drag->target() != this)
        del();
}

void TextField::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void TextField::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_readOnly || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_dropPosition = positionAt(event->position().toPoint());
    update();
}

void TextField::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dropPosition = -1;
    update();
}

void TextField::dropEvent(QDropEvent *event)
{
    m_dropPosition = -1;
    update();
    if (m_readOnly || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const qsizetype at = positionAt(event->position().toPoint());
    const qsizetype from = selectionStart();
    const qsizetype length = selectionLength();
    const bool own = event->source() == this;
    if (own && length > 0 && at > from && at < from + length) {
        event->ignore(); // into its own selection: nothing to do
        return;
    }
    event->acceptProposedAction();
    const QString text = event->mimeData()->text();
    moveCursor(at, false);
    replace(at, 0, text, true);
    if (own && event->dropAction() == Qt::MoveAction && length > 0) {
        // The dragged text leaves its old place; the drop is selected.
        const qsizetype old = at <= from ? from + text.size() : from;
        replace(old, length, QString(), true);
        const qsizetype start = at <= from ? at : at - length;
        setCursorAndAnchor(start + text.size(), start);
    } else {
        setCursorAndAnchor(at + text.size(), at);
    }
    ensureCursorVisible();
    activateWindow();
    setFocus(Qt::MouseFocusReason);
}

void TextField::focusInEvent(QFocusEvent *event)
{
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        selectAll();
    restartBlink();
    update();
    QWidget::focusInEvent(event);
}

void TextField::focusOutEvent(QFocusEvent *event)
{
    // Composing ends with the focus; what was composed is kept in place.
    if (event->reason() != Qt::PopupFocusReason && !m_preedit.isEmpty()) {
        const QString composed = m_preedit;
        m_preedit.clear();
        m_preeditFormats.clear();
        replace(m_cursor, 0, composed, true);
    }
    m_dragPending = false;
    m_blink.stop();
    m_cursorShown = false;
    m_selecting = false;
    update();
    QWidget::focusOutEvent(event);
}

void TextField::resizeEvent(QResizeEvent *event)
{
    ensureCursorVisible();
    QWidget::resizeEvent(event);
}

void TextField::restartBlink()
{
    m_cursorShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void TextField::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_cursorShown = !m_cursorShown;
        update();
        return;
    }
    QWidget::timerEvent(event);
}

void TextField::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("元に戻す"), this, &TextField::undo)->setEnabled(!m_readOnly && isUndoAvailable());
    menu.addAction(QStringLiteral("やり直す"), this, &TextField::redo)->setEnabled(!m_readOnly && isRedoAvailable());
    menu.addSeparator();
    menu.addAction(QStringLiteral("カット"), this, &TextField::cut)->setEnabled(!m_readOnly && hasSelectedText());
    menu.addAction(QStringLiteral("コピー"), this, &TextField::copy)->setEnabled(hasSelectedText());
    menu.addAction(QStringLiteral("貼り付け"), this, &TextField::paste)
        ->setEnabled(!m_readOnly && !QGuiApplication::clipboard()->text().isEmpty());
    menu.addAction(QStringLiteral("削除"), this, &TextField::del)->setEnabled(!m_readOnly && hasSelectedText());
    menu.addSeparator();
    menu.addAction(QStringLiteral("すべてを選択"), this, &TextField::selectAll)->setEnabled(!m_text.isEmpty());
    menu.exec(event->globalPos());
}

// The sunken frame and background of an editable text, as the style draws
// a line edit's.
void TextField::drawPanel(QPainter &painter)
{
    QStyleOptionFrame panel;
    panel.initFrom(this);
    panel.rect = rect();
    panel.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, this);
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    if (m_readOnly)
        panel.state |= QStyle::State_ReadOnly;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
}

void TextField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawPanel(painter);

    const QRect r = textRect();
    painter.setClipRect(r);
    const auto v = layoutFrom(m_first);
    const QTextLine line = v->layout.lineAt(0);
    if (!line.isValid())
        return;
    const QPointF origin(r.left(), r.top() + (r.height() - line.height()) / 2.0);

    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        const qsizetype shownEnd = v->start + v->layout.text().size();
        const qsizetype from = std::max(selectionStart(), v->start);
        const qsizetype to = std::min(std::max(m_cursor, m_anchor), shownEnd);
        if (from < to) {
            QTextLayout::FormatRange selection;
            selection.start = int(from - v->start);
            selection.length = int(to - from);
            const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
            selection.format.setBackground(palette().brush(group, QPalette::Highlight));
            selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
            selections.append(selection);
        }
    }
    painter.setPen(palette().color(QPalette::Text));
    v->layout.draw(&painter, origin, selections);
    if (hasFocus() && m_cursorShown && !m_readOnly && (m_preedit.isEmpty() || m_preeditCursorShown)) {
        const int at = int(m_cursor - m_first) + (m_preedit.isEmpty() ? 0 : m_preeditCursor);
        v->layout.drawCursor(&painter, origin, at, 1);
    }
    if (m_dropPosition >= m_first) // where a drop would go
        v->layout.drawCursor(&painter, origin, int(m_dropPosition - m_first), 1);
}
