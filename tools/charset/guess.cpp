/*
 * Guesses the set of Japanese text by running three readers, for UTF-8, Shift_JIS and EUC-JP, side
 * by side over every byte, each counting errors and joining marks for rare characters, while
 * readByte also watches for a JIS escape sequence. Feed passes over a leading run of plain ASCII
 * and stops once settledNow finds the answer certain or kMostRead bytes are read; Finish counts a
 * sequence left open as an error; Guess then compares the readers.
 */
#include "charset/guess.h"

#include "charset/eucjp.h"
#include "charset/jis0208.h"
#include "charset/utf8.h"

#include <utility>

namespace benri {
namespace {

// The marks of rare characters, rarer ones higher: a candidate's marks are
// all those it met, joined, and the lower value is the likelier set.
enum Mark : unsigned {
    // As single bits compared as one number, the highest mark decides: kUserDefined alone (32)
    // counts as rarer than all the lower marks joined (1 + 2 + 4 + 8 + 16 = 31).
    kLevel2 = 1,         // JIS level-2 kanji (rows 48 to 84)
    kHalfWidthKana = 2,  // half-width katakana
    kNecRow13 = 4,       // NEC's row 13 (circled digits, units)
    kVendor = 8,         // NEC's and IBM's extension kanji
    kJis0212 = 16,       // JIS X 0212, in EUC-JP only
    kUserDefined = 32,   // the user-defined area of Shift_JIS
};

// Gives one mark for a JIS pointer, the first test that matches deciding; rows count from 1, so
// pointer 1128 (12 × 94) is row 13.
unsigned marksOf(int pointer)
{
    const int row = pointer / 94 + 1;
    if (row == 13)
        return kNecRow13;
    if ((row >= 89 && row <= 92) || pointer >= shiftjis::kIbmFirst)
        return kVendor;
    if (row >= 48 && row <= 84)
        return kLevel2;
    return 0;
}

// ESC, SO and SI are kept out so that the skipped leading run stops before them and they go
// through readByte.
constexpr bool isPlain(unsigned b) { return b < 0x80 && b != 0x0E && b != 0x0F && b != 0x1B; }

} // namespace

const char *GuessedCharsetName(GuessedCharset charset)
{
    switch (charset) {
    case GuessedCharset::Ascii:
        return "ASCII";
    case GuessedCharset::Utf8:
        return "UTF-8";
    case GuessedCharset::ShiftJis:
        return "Shift_JIS";
    case GuessedCharset::EucJp:
        return "EUC-JP";
    case GuessedCharset::Iso2022Jp:
        return "ISO-2022-JP";
    }
    return "";
}

std::size_t CharsetGuesser::PlainLength(std::string_view bytes)
{
    std::size_t n = 0;
    while (n < bytes.size() && isPlain(static_cast<unsigned char>(bytes[n])))
        ++n;
    return n;
}

std::size_t CharsetGuesser::Feed(std::string_view bytes)
{
    std::size_t i = 0;
    // The plain start is skipped only while nothing else has been read; those bytes are not
    // counted in m_read, so Plain() stays true.
    if (m_read == 0)
        i = PlainLength(bytes);
    for (; i < bytes.size() && !m_settled; ++i) {
        readByte(static_cast<unsigned char>(bytes[i]));
        ++m_read;
        // kMostRead caps the bytes read after the plain start, so a long input with no sure answer
        // still ends with the best guess so far.
        m_settled = settledNow() || m_read == kMostRead;
    }
    return i;
}

void CharsetGuesser::Finish()
{
    if (m_settled)
        return;
    // A reader still waiting inside a sequence counts that as one more error.
    if (m_utf8Needed != 0)
        ++m_utf8.errors;
    if (m_sjis.lead != 0)
        ++m_sjis.errors;
    if (m_euc.lead != 0)
        ++m_euc.errors;
    m_utf8Needed = 0;
    m_sjis.lead = m_euc.lead = 0;
    m_settled = true;
}

bool CharsetGuesser::settledNow() const
{
    // An escape sequence with no 8-bit byte settles on ISO-2022-JP; with 8-bit bytes only exactly
    // one error-free reader settles it, and with none error-free reading goes on.
    if (m_designated && !m_eightBit)
        return true;
    if (!m_eightBit)
        return false;
    return (m_utf8.errors == 0) + (m_euc.errors == 0) + (m_sjis.errors == 0) == 1;
}

GuessedCharset CharsetGuesser::Guess() const
{
    if (!m_eightBit)
        return m_designated ? GuessedCharset::Iso2022Jp : GuessedCharset::Ascii;
    const std::pair<const Candidate *, GuessedCharset> order[] = {
        {&m_utf8, GuessedCharset::Utf8}, {&m_euc, GuessedCharset::EucJp}, {&m_sjis, GuessedCharset::ShiftJis}};
    auto best = order[0];
    for (const auto &candidate : order) {
        const Candidate &c = *candidate.first;
        const Candidate &b = *best.first;
        // The test is strict, so on a tie the earlier entry in order stays: UTF-8 with no errors
        // and no marks beats EUC-JP with no errors and kLevel2.
        if (c.errors < b.errors || (c.errors == b.errors && c.marks < b.marks))
            best = candidate;
    }
    return best.second;
}

void CharsetGuesser::readByte(unsigned b)
{
    if (b >= 0x80)
        m_eightBit = true;
    // ESC $ @, ESC $ B, ESC ( B, ESC ( J, ESC ( I.
    if (b == 0x1B) {
        // A new ESC restarts the sequence from any state; ESC $ B moves m_escape through 1 and 2,
        // then sets m_designated.
        m_escape = 1;
    } else if (m_escape == 1 && (b == '$' || b == '(')) {
        m_escape = b == '$' ? 2 : 3;
    } else {
        if ((m_escape == 2 && (b == '@' || b == 'B')) || (m_escape == 3 && (b == 'B' || b == 'J' || b == 'I')))
            m_designated = true;
        m_escape = 0;
    }
    readUtf8(b);
    readShiftJis(b);
    readEucJp(b);
}

void CharsetGuesser::readUtf8(unsigned b)
{
    if (m_utf8Needed != 0) {
        // The first continuation byte may have a narrower range set by the lead; each one after it
        // takes 0x80 to 0xBF.
        if (b >= m_utf8Lower && b <= m_utf8Upper) {
            m_utf8Lower = 0x80;
            m_utf8Upper = 0xBF;
            --m_utf8Needed;
            return;
        }
        // The byte that broke the sequence is read again on its own.
        ++m_utf8.errors;
        m_utf8Needed = 0;
        m_utf8Lower = 0x80;
        m_utf8Upper = 0xBF;
    }
    const Utf8Lead lead = LeadOf(b);
    // Length 0 is a byte no UTF-8 character starts with; length 1 is ASCII and needs nothing more.
    if (lead.length == 0) {
        ++m_utf8.errors;
    } else if (lead.length > 1) {
        m_utf8Needed = lead.length - 1;
        m_utf8Lower = lead.lower;
        m_utf8Upper = lead.upper;
    }
}

void CharsetGuesser::readShiftJis(unsigned b)
{
    if (m_sjis.lead != 0) {
        const unsigned lead = m_sjis.lead;
        m_sjis.lead = 0;
        if (shiftjis::IsTrail(b)) {
            const int pointer = shiftjis::PointerOf(lead, b);
            // Pairs in the user-defined area are marked without a table lookup; other pairs must
            // map to a character in kDecode or count as an error.
            if (pointer >= shiftjis::kUserDefinedFirst && pointer < shiftjis::kIbmFirst)
                m_sjis.marks |= kUserDefined;
            else if (shiftjis::kDecode[pointer] != 0)
                m_sjis.marks |= marksOf(pointer);
            else
                ++m_sjis.errors;
            return;
        }
        // A byte over 0xFC goes with the lead byte; an ASCII byte is read
        // again on its own, as nothing.
        ++m_sjis.errors;
        return;
    }
    if (b < 0x80)
        return;
    if (b >= 0xA1 && b <= 0xDF)
        m_sjis.marks |= kHalfWidthKana;
    else if (shiftjis::IsLead(b))
        m_sjis.lead = b;
    else
        ++m_sjis.errors; // 0x80 too: no Shift_JIS text holds that control
}

void CharsetGuesser::readEucJp(unsigned b)
{
    if (m_euc.lead != 0) {
        const unsigned lead = m_euc.lead;
        if (lead == 0x8E && b >= 0xA1 && b <= 0xDF) {
            m_euc.lead = 0;
            m_euc.marks |= kHalfWidthKana;
            return;
        }
        if (lead == 0x8F && b >= 0xA1 && b <= 0xFE) {
            // After 0x8F the second byte becomes the lead and the third completes the JIS X 0212
            // pair.
            m_eucJis0212 = true;
            m_euc.lead = b;
            return;
        }
        m_euc.lead = 0;
        const bool jis0212 = std::exchange(m_eucJis0212, false);
        if (lead >= 0xA1 && lead <= 0xFE && b >= 0xA1 && b <= 0xFE) {
            const int pointer = int((lead - 0xA1) * 94 + b - 0xA1);
            if (jis0212 ? eucjp::kJis0212[pointer] != 0 : jis0208::CharOf(pointer) != 0) {
                m_euc.marks |= jis0212 ? kJis0212 : marksOf(pointer);
                return;
            }
        }
        ++m_euc.errors;
        if (b >= 0x80)
            return; // taken by the broken sequence; an ASCII byte is read again
    }
    if (b < 0x80)
        return;
    if (b == 0x8E || b == 0x8F || (b >= 0xA1 && b <= 0xFE))
        m_euc.lead = b;
    else
        ++m_euc.errors;
}

GuessedCharset GuessCharset(std::string_view bytes)
{
    CharsetGuesser guesser;
    guesser.Feed(bytes);
    guesser.Finish();
    return guesser.Guess();
}

} // namespace benri
