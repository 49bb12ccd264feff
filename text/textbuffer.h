#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QStringView>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// The exact text of a text control, kept in blocks, with an index of where
// its line breaks are.
//
// Every character stays what it was set, pasted or typed: no-break spaces,
// NUL, lone surrogates, CR, CRLF, U+2028 and U+2029. A line break is a LF, a
// CR (alone, or with the LF after it: a CRLF is one break of two
// characters), U+2028 or U+2029; this class is the one place that says so.
//
// Costs: the text lives in blocks of a few thousand characters, each with
// the breaks it holds, and a table over the blocks is brought up to date
// from the first block an edit touched. So an edit costs about the size of
// one block plus one entry a block, wherever it falls, and finding a
// position or a line costs a search over the blocks, whatever the size of
// the text or the number of its lines. `text()` builds the whole string.
//
// A large text comes in without a second copy of it: an edit copies what
// it inserts straight into new blocks, and a text built up a piece at a
// time with `append` (a paste as it arrives) is moved in whole, its blocks
// and all.
class TextBuffer
{
public:
    TextBuffer();

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QChar at(qsizetype position) const;
    // `length` characters from `position`, clamped to the text.
    QString mid(qsizetype position, qsizetype length) const;
    QString text() const;
    // `length` characters from `position` as UTF-8, made straight from the
    // blocks at their exact size; none when they hold a lone surrogate,
    // which UTF-8 cannot carry.
    std::optional<QByteArray> utf8(qsizetype position, qsizetype length) const;
    // The whole text as the blocks hold it, in order: views that last until
    // the next edit.
    QList<QStringView> pieces() const;

    void setText(const QString &text);
    // Replaces `length` characters at `position` with `with`.
    void replace(qsizetype position, qsizetype length, QStringView with);
    // The same with the whole of `with`, whose blocks move in uncopied;
    // `with` is left empty.
    void replace(qsizetype position, qsizetype length, TextBuffer &&with);
    // Adds `text` at the end, filling the last block before starting another.
    void append(QStringView text);

    // ---- lines ----
    // 1, 2 (CRLF) or 0: the length of the line break that starts at `at`.
    qsizetype breakLength(qsizetype at) const;
    // Between the CR and the LF of a CRLF counts as before the CR.
    qsizetype normalized(qsizetype position) const;
    // The start of the line holding `position` (just after the break before it).
    qsizetype lineStart(qsizetype position) const;
    // Where the break that ends the line holding `position` starts, or the
    // end of the text.
    qsizetype lineEnd(qsizetype position) const;
    // Just past the line break that starts at `at` (a line's end): the start
    // of the next line, or `at` itself at the end of the text.
    qsizetype pastBreak(qsizetype at) const { return at + breakLength(at); }
    // The line holding `position` with the break that ends it, as a triple
    // click selects it and screen readers read it: [start, end).
    std::pair<qsizetype, qsizetype> lineWithBreak(qsizetype position) const
    {
        return {lineStart(position), pastBreak(lineEnd(position))};
    }
    qsizetype lineCount() const;
    // Whether a line break begins in the `length` characters from
    // `position` (a CRLF counted from its CR, and a LF just after a CR
    // too), found in the index without reading the text.
    bool hasBreak(qsizetype position, qsizetype length) const;
    // The line holding `position`, counted from 0, and where line `line` starts.
    qsizetype lineNumber(qsizetype position) const;
    qsizetype startOfLine(qsizetype line) const;

    // Whether `c` ends a line (the first half of a CRLF included).
    static bool isLineBreak(QChar c)
    {
        const char16_t u = c.unicode();
        return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
    }

private:
    struct Block
    {
        QString text;
        std::vector<int> breaks; // where breaks start, from the block's start
    };

    // The block holding `position` (the last block for the end of the text).
    qsizetype blockAt(qsizetype position) const;
    // The block holding the `n`-th break, counted from 0.
    qsizetype blockOfBreak(qsizetype n) const;
    qsizetype startOfBreak(qsizetype n) const;
    // How many breaks start before `position`.
    qsizetype breaksBefore(qsizetype position) const;
    void rescan(Block &block) const;
    // Adds `text` to the end of `blocks`, in blocks of about kTarget
    // characters, never cutting a CRLF.
    static void appendTo(std::vector<Block> &blocks, QStringView text);
    static void appendToBlock(Block &block, QStringView text);
    void settle(qsizetype first, qsizetype last); // joins, and keeps CRLFs whole, around an edit
    void refresh() const;        // the table over the blocks

    std::vector<Block> m_blocks;
    qsizetype m_size = 0;
    // Where each block starts and how many breaks come before it; valid up
    // to (not including) m_validFrom.
    mutable std::vector<qsizetype> m_starts;
    mutable std::vector<qsizetype> m_breaksBefore;
    mutable qsizetype m_validFrom = 0;
};
