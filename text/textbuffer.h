#pragma once

#include <QChar>
#include <QString>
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

    void setText(const QString &text);
    // Replaces `length` characters at `position` with `with`.
    void replace(qsizetype position, qsizetype length, const QString &with);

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
    qsizetype lineCount() const;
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
