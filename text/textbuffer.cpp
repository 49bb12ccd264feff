/*
 * Holds text as a list of blocks of a few thousand UTF-16 units, each with the in-block offsets of
 * its line breaks, so an edit rewrites only the blocks it touches. Two lazily rebuilt prefix
 * tables, block start positions and break counts before each block, turn a position or a line
 * number into a block by binary search. m_validFrom marks the first block whose table entries are
 * stale, and each path that changes blocks lowers it. An edit through replace finishes with
 * settle, which repairs CRLFs split between blocks and merges undersized blocks near the edit. A
 * CRLF is one break, recorded at its CR, and is kept within one block.
 */
#include "textbuffer.h"

#include <algorithm>

namespace {

// Blocks are cut at about kTarget characters, split past kLargest and
// joined to a neighbour below kSmallest.
constexpr qsizetype kTarget = 4096;
constexpr qsizetype kLargest = 8192;
constexpr qsizetype kSmallest = 1024;

} // namespace

// Starts with one empty block: blockAt and lineCount index into the list and rely on it holding at
// least one block.
TextBuffer::TextBuffer()
    : m_blocks(1)
{
}

QChar TextBuffer::at(qsizetype position) const
{
    // Out of range, including position == size, gives a null QChar, which breakLength and
    // normalized read as no character.
    if (position < 0 || position >= m_size)
        return QChar();
    const qsizetype b = blockAt(position);
    return m_blocks[size_t(b)].text.at(position - m_starts[size_t(b)]);
}

QString TextBuffer::mid(qsizetype position, qsizetype length) const
{
    // Arguments are clamped rather than rejected: mid(-5, 10) of a 4-unit text starts at 0 and
    // returns all 4 units.
    position = std::clamp<qsizetype>(position, 0, m_size);
    length = std::clamp<qsizetype>(length, 0, m_size - position);
    QString out;
    if (length == 0)
        return out;
    out.reserve(length);
    qsizetype b = blockAt(position);
    qsizetype offset = position - m_starts[size_t(b)];
    // Blocks after the first are read from their start; length was clamped to what remains, so the
    // loop stops before b passes the last block.
    while (length > 0) {
        const QString &text = m_blocks[size_t(b)].text;
        const qsizetype take = std::min(length, text.size() - offset);
        out.append(QStringView(text).sliced(offset, take));
        length -= take;
        offset = 0;
        ++b;
    }
    return out;
}

QString TextBuffer::text() const
{
    return mid(0, m_size);
}

std::optional<QByteArray> TextBuffer::utf8(qsizetype position, qsizetype length) const
{
    position = std::clamp<qsizetype>(position, 0, m_size);
    length = std::clamp<qsizetype>(length, 0, m_size - position);
    const qsizetype end = position + length;
    // Each block's part, with the unit that follows it (a pair may span two).
    auto forEachPart = [&](auto &&use) {
        qsizetype at = position;
        while (at < end) {
            const qsizetype b = blockAt(at);
            const QString &text = m_blocks[size_t(b)].text;
            const qsizetype offset = at - m_starts[size_t(b)];
            const qsizetype take = std::min(end - at, text.size() - offset);
            // Passing the unit after the part lets a high surrogate at a block's end be checked
            // against the next block's first unit; at the range's end QChar() is passed, so a
            // trailing high surrogate counts as lone.
            if (!use(QStringView(text).sliced(offset, take), at + take < end ? this->at(at + take) : QChar()))
                return false;
            at += take;
        }
        return true;
    };
    // First the size, which finds any lone surrogate; then the bytes.
    qsizetype bytes = 0;
    bool pairCut = false; // a high surrogate ended the last part
    const bool wellFormed = forEachPart([&](QStringView part, QChar next) {
        for (qsizetype i = 0; i < part.size(); ++i) {
            const char16_t c = part[i].unicode();
            // The low half of a pair split across parts was already counted with its high half, so
            // it is only skipped here.
            if (pairCut) {
                pairCut = false;
                if (!QChar::isLowSurrogate(c))
                    return false;
                continue; // counted with its high surrogate
            }
            // Byte counts follow UTF-8: U+0041 takes 1, U+00E9 takes 2, U+20AC takes 3, and a pair
            // such as U+1F600 takes 4, counted once at its high half.
            if (c < 0x80) {
                bytes += 1;
            } else if (c < 0x800) {
                bytes += 2;
            } else if (QChar::isHighSurrogate(c)) {
                const bool low = i + 1 < part.size() ? part[i + 1].isLowSurrogate() : next.isLowSurrogate();
                if (!low)
                    return false;
                bytes += 4;
                if (i + 1 < part.size())
                    ++i;
                else
                    pairCut = true;
            } else if (QChar::isLowSurrogate(c)) {
                // A low surrogate with no high one before it makes the range ill-formed.
                return false;
            } else {
                bytes += 3;
            }
        }
        return true;
    });
    // Any lone surrogate gives nullopt instead of replacement bytes; past this point every high
    // surrogate in the range is followed by its low half.
    if (!wellFormed)
        return std::nullopt;
    // The first pass's count is exact, so the array is written through a raw pointer and never
    // grows.
    QByteArray out(bytes, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    char16_t high = 0;
    forEachPart([&](QStringView part, QChar) {
        for (const QChar unit : part) {
            const char32_t c = unit.unicode();
            // A pending high surrogate joins this unit, its low half by the first pass, into one
            // code point of four bytes.
            if (high) {
                const char32_t cp = QChar::surrogateToUcs4(high, char16_t(c));
                high = 0;
                *o++ = (unsigned char)(0xF0 | cp >> 18);
                *o++ = (unsigned char)(0x80 | (cp >> 12 & 0x3F));
                *o++ = (unsigned char)(0x80 | (cp >> 6 & 0x3F));
                *o++ = (unsigned char)(0x80 | (cp & 0x3F));
            } else if (c < 0x80) {
                *o++ = (unsigned char)c;
            } else if (c < 0x800) {
                *o++ = (unsigned char)(0xC0 | c >> 6);
                *o++ = (unsigned char)(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c)) {
                // Nothing is written for a high surrogate until its low half arrives, possibly in
                // the next part.
                high = char16_t(c);
            } else {
                *o++ = (unsigned char)(0xE0 | c >> 12);
                *o++ = (unsigned char)(0x80 | (c >> 6 & 0x3F));
                *o++ = (unsigned char)(0x80 | (c & 0x3F));
            }
        }
        return true;
    });
    return out;
}

// The views point into the blocks' own strings, which a later edit may change or free.
QList<QStringView> TextBuffer::pieces() const
{
    QList<QStringView> views;
    views.reserve(qsizetype(m_blocks.size()));
    for (const Block &block : m_blocks)
        if (!block.text.isEmpty())
            views.append(block.text);
    return views;
}

// Resets blocks and marks every table entry stale before inserting; text over kLargest units then
// goes through the rebuilding path of replace.
void TextBuffer::setText(const QString &text)
{
    m_blocks.assign(1, Block());
    m_size = 0;
    m_validFrom = 0;
    replace(0, 0, text);
}

void TextBuffer::replace(qsizetype position, qsizetype length, QStringView with)
{
    position = std::clamp<qsizetype>(position, 0, m_size);
    length = std::clamp<qsizetype>(length, 0, m_size - position);
    if (length == 0 && with.isEmpty())
        return;
    const qsizetype first = blockAt(position);
    // The last block is found from the last removed unit, so a removal ending exactly at a block's
    // end does not reach into the next block; with nothing removed both are the block holding
    // position.
    const qsizetype last = length > 0 ? blockAt(position + length - 1) : first;
    const qsizetype firstStart = m_starts[size_t(first)];
    const qsizetype lastStart = m_starts[size_t(last)];
    const qsizetype endOffset = position + length - lastStart;

    qsizetype made = 1; // blocks that now hold the edit
    // In place only when one block is touched and stays within kLargest: typing a character into a
    // block of 4000 edits it there, while pasting 5000 into it (9000 in all) rebuilds.
    if (first == last && m_blocks[size_t(first)].text.size() - length + with.size() <= kLargest) {
        // Within one block, in place: the common case of typing.
        Block &block = m_blocks[size_t(first)];
        block.text.replace(position - firstStart, length, with.data(), with.size());
        rescan(block);
    } else {
        // The blocks touched become new blocks of about kTarget characters,
        // made straight from what stays of them and what comes in.
        std::vector<Block> blocks;
        // Kept head, new text, kept tail, cut at kTarget: a head of 100, 9000 inserted and a tail
        // of 50 become blocks of 4096, 4096 and 958 when no CRLF falls at a cut.
        appendTo(blocks, QStringView(m_blocks[size_t(first)].text).first(position - firstStart));
        appendTo(blocks, with);
        appendTo(blocks, QStringView(m_blocks[size_t(last)].text).sliced(endOffset));
        // Removing all the touched blocks held leaves nothing; one empty block keeps the list
        // non-empty, and settle merges it away when there are others.
        if (blocks.empty())
            blocks.emplace_back();
        made = qsizetype(blocks.size());
        m_blocks.erase(m_blocks.begin() + first, m_blocks.begin() + last + 1);
        m_blocks.insert(m_blocks.begin() + first, std::make_move_iterator(blocks.begin()),
                        std::make_move_iterator(blocks.end()));
    }
    m_size += with.size() - length;
    // Starts and break counts from the first touched block on must be rebuilt, since sizes and
    // break counts changed there.
    m_validFrom = std::min(m_validFrom, first);
    settle(first, first + made - 1);
}

void TextBuffer::replace(qsizetype position, qsizetype length, TextBuffer &&with)
{
    // A source within kLargest units is copied as text; a larger one hands its blocks over by
    // move, and is left empty either way.
    if (with.size() <= kLargest) {
        // Small: an edit like any other.
        replace(position, length, with.text());
        with = TextBuffer();
        return;
    }
    position = std::clamp<qsizetype>(position, 0, m_size);
    length = std::clamp<qsizetype>(length, 0, m_size - position);
    const qsizetype first = blockAt(position);
    const qsizetype last = length > 0 ? blockAt(position + length - 1) : first;
    const qsizetype firstStart = m_starts[size_t(first)];
    const qsizetype endOffset = position + length - m_starts[size_t(last)];

    // What stays of the first block, the blocks of `with` as they are, then
    // what stays of the last block.
    std::vector<Block> blocks;
    appendTo(blocks, QStringView(m_blocks[size_t(first)].text).first(position - firstStart));
    for (Block &block : with.m_blocks) {
        if (block.text.isEmpty())
            continue;
        // When the block before ends with CR and this one starts with LF, the LF moves back so the
        // pair stays in one block; a block left empty by that is dropped.
        if (!blocks.empty() && blocks.back().text.endsWith(u'\r') && block.text.startsWith(u'\n')) {
            // A CRLF stays in one block.
            appendToBlock(blocks.back(), u"\n");
            block.text.remove(0, 1);
            rescan(block);
            if (block.text.isEmpty())
                continue;
        }
        blocks.push_back(std::move(block));
    }
    appendTo(blocks, QStringView(m_blocks[size_t(last)].text).sliced(endOffset));
    // The moved blocks keep the sizes they had in the source; settle only joins blocks near the
    // two edges of the inserted run.
    const qsizetype made = qsizetype(blocks.size());
    m_blocks.erase(m_blocks.begin() + first, m_blocks.begin() + last + 1);
    m_blocks.insert(m_blocks.begin() + first, std::make_move_iterator(blocks.begin()),
                    std::make_move_iterator(blocks.end()));
    m_size += with.size() - length;
    m_validFrom = std::min(m_validFrom, first);
    with = TextBuffer();
    settle(first, first + made - 1);
}

void TextBuffer::append(QStringView text)
{
    if (text.isEmpty())
        return;
    // Fills the last block up to kTarget before starting new ones, and calls no settle; that
    // block's index is the first stale entry because its size grows.
    const qsizetype last = qsizetype(m_blocks.size()) - 1;
    appendTo(m_blocks, text);
    m_size += text.size();
    m_validFrom = std::min(m_validFrom, last);
}

void TextBuffer::appendTo(std::vector<Block> &blocks, QStringView text)
{
    while (!text.isEmpty()) {
        // A new block starts only when the current one has reached kTarget; the CRLF test lets a
        // block end at kTarget + 1 rather than split the pair.
        if (blocks.empty() || blocks.back().text.size() >= kTarget) {
            if (!blocks.empty() && text.front() == u'\n' && blocks.back().text.endsWith(u'\r')) {
                appendToBlock(blocks.back(), text.first(1)); // a CRLF stays in one block
                text = text.sliced(1);
                continue;
            }
            blocks.emplace_back();
            // The extra unit leaves room for the LF of a CRLF that straddles the cut.
            blocks.back().text.reserve(std::min(kTarget, text.size()) + 1);
        }
        Block &block = blocks.back();
        qsizetype take = std::min(kTarget - block.text.size(), text.size());
        // take is at least 1 here; a cut between CR and LF takes the LF too: a block of 4095
        // receiving "\r\n..." takes 2 units and ends at 4097.
        if (take < text.size() && text.at(take - 1) == u'\r' && text.at(take) == u'\n')
            ++take;
        // A block filled by many small pieces grows once, to its full size,
        // not by the string's own steps (which would leave it twice as large).
        if (block.text.capacity() < block.text.size() + take)
            block.text.reserve(std::max(kTarget + 1, block.text.size() + take));
        appendToBlock(block, text.first(take));
        text = text.sliced(take);
    }
}

void TextBuffer::appendToBlock(Block &block, QStringView text)
{
    const qsizetype from = block.text.size();
    block.text.append(text);
    const QChar *data = block.text.constData();
    const qsizetype n = block.text.size();
    // Scans only the units just appended, but reads the unit before `from`, so a LF appended after
    // a CR already in the block is not recorded as a second break.
    for (qsizetype i = from; i < n; ++i) {
        const char16_t c = data[i].unicode();
        // Only units at or below '\r' and U+2028/U+2029 reach isLineBreak.
        if (c > u'\r' && (c < 0x2028 || c > 0x2029))
            continue;
        if (isLineBreak(data[i]) && !(c == u'\n' && i > 0 && data[i - 1] == u'\r'))
            block.breaks.push_back(int(i));
    }
}

// Keeps each CRLF in one block, removes empty blocks where there is more
// than one, and joins a block below kSmallest characters to a neighbour.
// Looks only at the edges of the blocks [first, last] that the last edit made.
void TextBuffer::settle(qsizetype first, qsizetype last)
{
    // Any block whose text changed has its breaks rebuilt and its table entries marked stale.
    auto changed = [this](qsizetype b) {
        rescan(m_blocks[size_t(b)]);
        m_validFrom = std::min(m_validFrom, b);
    };
    // A CRLF cut between two blocks: the LF joins its CR.
    for (const qsizetype edge : {first - 1, last}) {
        // Edge first - 1 is the boundary before the edit and last the one after it; boundaries
        // outside the list are skipped.
        if (edge < 0 || edge + 1 >= qsizetype(m_blocks.size()))
            continue;
        QString &left = m_blocks[size_t(edge)].text;
        QString &right = m_blocks[size_t(edge + 1)].text;
        if (!left.isEmpty() && left.back() == u'\r' && !right.isEmpty() && right.front() == u'\n') {
            left += u'\n';
            right.remove(0, 1);
            changed(edge);
            changed(edge + 1);
        }
    }
    // Joins, around each end of the edit.
    for (const qsizetype around : {last, first}) {
        // The window runs from the block before `around` to the one after it.
        qsizetype b = std::max<qsizetype>(0, around - 1);
        qsizetype end = around + 1;
        while (m_blocks.size() > 1 && b <= end && b < qsizetype(m_blocks.size())) {
            const qsizetype size = m_blocks[size_t(b)].text.size();
            const qsizetype other = b + 1 < qsizetype(m_blocks.size()) ? b + 1 : b - 1;
            // A block is merged with its next neighbour (its previous one when it is last) when it
            // is empty, or below kSmallest with the pair fitting in kLargest: 500 and 7000 join
            // into 7500, 500 and 7800 stay apart.
            if (size >= kSmallest || (size > 0 && m_blocks[size_t(other)].text.size() + size > kLargest)) {
                ++b;
                continue;
            }
            const qsizetype into = std::min(b, other);
            m_blocks[size_t(into)].text += m_blocks[size_t(into + 1)].text;
            m_blocks.erase(m_blocks.begin() + into + 1);
            changed(into);
            // The merged block is looked at again, as it may still be small, and the window's end
            // moves down because every later block shifted one place.
            b = into;
            --end;
        }
    }
}

// Rebuilds a block's break offsets from scratch with the rules of appendToBlock, for text changed
// or removed inside it.
void TextBuffer::rescan(Block &block) const
{
    block.breaks.clear();
    const QChar *data = block.text.constData();
    const qsizetype n = block.text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c > u'\r' && (c < 0x2028 || c > 0x2029))
            continue;
        if (isLineBreak(data[i]) && !(c == u'\n' && i > 0 && data[i - 1] == u'\r'))
            block.breaks.push_back(int(i));
    }
}

void TextBuffer::refresh() const
{
    const size_t count = m_blocks.size();
    // Nothing to do when every entry is valid and the tables match the block count.
    if (m_validFrom >= qsizetype(count) && m_starts.size() == count)
        return;
    m_starts.resize(count);
    m_breaksBefore.resize(count);
    // Each entry depends only on the one before it, so entries below m_validFrom are kept.
    for (size_t b = size_t(std::max<qsizetype>(0, m_validFrom)); b < count; ++b) {
        if (b == 0) {
            m_starts[0] = 0;
            m_breaksBefore[0] = 0;
            continue;
        }
        m_starts[b] = m_starts[b - 1] + m_blocks[b - 1].text.size();
        m_breaksBefore[b] = m_breaksBefore[b - 1] + qsizetype(m_blocks[b - 1].breaks.size());
    }
    m_validFrom = qsizetype(count);
}

qsizetype TextBuffer::blockAt(qsizetype position) const
{
    refresh();
    // The last block starting at or before position; the clamp sends position == size to the last
    // block and a negative one to the first.
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    qsizetype b = qsizetype(after - m_starts.begin()) - 1;
    b = std::clamp<qsizetype>(b, 0, qsizetype(m_blocks.size()) - 1);
    // Empty blocks exist only when the text is empty.
    return b;
}

qsizetype TextBuffer::blockOfBreak(qsizetype n) const
{
    refresh();
    // The last block with at most n breaks before it holds break n (0-based) when n is below the
    // total: a block without breaks shares its count with the next one, and upper_bound passes
    // over it.
    const auto after = std::upper_bound(m_breaksBefore.begin(), m_breaksBefore.end(), n);
    return std::max<qsizetype>(0, qsizetype(after - m_breaksBefore.begin()) - 1);
}

qsizetype TextBuffer::startOfBreak(qsizetype n) const
{
    const qsizetype b = blockOfBreak(n);
    return m_starts[size_t(b)] + m_blocks[size_t(b)].breaks[size_t(n - m_breaksBefore[size_t(b)])];
}

qsizetype TextBuffer::breaksBefore(qsizetype position) const
{
    const qsizetype b = blockAt(position);
    const std::vector<int> &breaks = m_blocks[size_t(b)].breaks;
    const int local = int(position - m_starts[size_t(b)]);
    // Counts breaks strictly before position, so at the CR of a CRLF the count is still that of
    // the line the pair ends.
    return m_breaksBefore[size_t(b)] + qsizetype(std::lower_bound(breaks.begin(), breaks.end(), local) - breaks.begin());
}

qsizetype TextBuffer::breakLength(qsizetype at) const
{
    const QChar c = this->at(at);
    if (!isLineBreak(c))
        return 0;
    // A LF after a CR has length 0 and the CR has 2, so the pair is stepped over once: "\r\n" at
    // 10 gives 2 at 10 and 0 at 11.
    if (c == u'\n')
        return at > 0 && this->at(at - 1) == u'\r' ? 0 : 1;
    return c == u'\r' && this->at(at + 1) == u'\n' ? 2 : 1;
}

qsizetype TextBuffer::normalized(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, m_size);
    // A position between CR and LF moves back to the CR, so it never splits the pair and belongs
    // to the line the pair ends.
    if (position > 0 && position < m_size && at(position) == u'\n' && at(position - 1) == u'\r')
        --position;
    return position;
}

qsizetype TextBuffer::lineStart(qsizetype position) const
{
    position = normalized(position);
    const qsizetype before = breaksBefore(position);
    if (before == 0)
        return 0;
    // The line begins past the last break before position, found from that break's start.
    return pastBreak(startOfBreak(before - 1));
}

qsizetype TextBuffer::lineEnd(qsizetype position) const
{
    position = normalized(position);
    const qsizetype before = breaksBefore(position);
    // The last line has no break to end at, so it ends at the text's size.
    return before + 1 >= lineCount() ? m_size : startOfBreak(before);
}

qsizetype TextBuffer::lineCount() const
{
    refresh();
    // One more line than breaks: an empty text, or one without a break, has one line.
    return m_breaksBefore.back() + qsizetype(m_blocks.back().breaks.size()) + 1;
}

bool TextBuffer::hasBreak(qsizetype position, qsizetype length) const
{
    position = std::clamp<qsizetype>(position, 0, m_size);
    const qsizetype end = std::clamp<qsizetype>(position + length, position, m_size);
    if (position == end)
        return false;
    return breaksBefore(end) > breaksBefore(normalized(position)) || at(position) == u'\n';
}

// A 0-based line number, counting the breaks before the normalized position.
qsizetype TextBuffer::lineNumber(qsizetype position) const
{
    return breaksBefore(normalized(position));
}

qsizetype TextBuffer::startOfLine(qsizetype line) const
{
    // Out-of-range lines are clamped: -1 gives 0, and any line past the last gives the last line's
    // start.
    line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    if (line == 0)
        return 0;
    return pastBreak(startOfBreak(line - 1));
}
