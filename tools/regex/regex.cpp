/*
 * Compiles a pattern once into a Matcher and runs it over QString subjects as UTF-16. The
 * constructor compiles with UTF and invalid-UTF matching, turns a compile error into a ToolError
 * that places the fault in characters, and tries JIT compilation. ForEachMatch is the one search
 * loop: it walks the subject from left to right, hands each match with its groups to a callback
 * and stops after `most`; Matches collects those into a list and FirstMatch asks for one. Search
 * failures other than no match become ToolError, with this file's wording beside the engine's.
 */
#include "regex.h"

#include "charset/utf16.h"
#include "toolerror.h"

#include <QList>

// Searched as UTF-16, the form QString holds, so nothing is converted.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace benri {
namespace {

// The engine's own wording, kept beside ours so that it can be looked up.
QString pcreMessage(int code)
{
    // pcre2_get_error_message writes the message and returns its length in code units, or a
    // negative value when it gives no message; the number alone stands then.
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof *buffer);
    if (length < 0)
        return QStringLiteral("error %1").arg(code);
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

// What went wrong with a pattern, in the user's words, for the mistakes people make.
QString compileProblem(int code)
{
    // Codes not listed fall to the general wording, and some pairs of codes share one wording.
    switch (code) {
    case 101: return QTr("the pattern ends in \\");
    case 102: return QTr("the pattern ends in \\c");
    case 103: return QTr("\\ is followed by a character it cannot take");
    case 104: return QTr("the counts in {} are the wrong way round");
    case 105: return QTr("a count in {} is too large");
    case 106: return QTr("a character class has no closing \"]\"");
    case 107: return QTr("an escape that cannot stand in a character class");
    case 108: return QTr("a range in a character class is the wrong way round");
    case 109: return QTr("a repeat follows nothing that can be repeated");
    case 111: return QTr("\"(?\" is followed by a character it cannot take");
    case 112: return QTr("a POSIX character class can stand only inside []");
    case 114: return QTr("a closing \")\" is missing");
    case 115: return QTr("a reference to a group that does not exist");
    case 118: return QTr("a comment \"(?#\" has no closing \")\"");
    case 119:
    case 133: return QTr("parentheses are nested too deeply");
    case 120:
    case 186: return QTr("the regular expression is too large");
    case 121: return QTr("out of memory");
    case 122: return QTr("a \")\" without its \"(\"");
    case 124: return QTr("a condition has no closing \")\"");
    case 125: return QTr("a lookbehind is not of a fixed length");
    case 130: return QTr("not the name of a POSIX character class");
    case 134: return QTr("a character code in \\x{} or \\o{} is too large");
    case 135:
    case 187: return QTr("a lookbehind is too complicated");
    case 137: return QTr("\\F, \\L, \\l, \\N{name}, \\U and \\u are not supported");
    case 142: return QTr("a group name is not valid (its closing mark is missing)");
    case 143: return QTr("two groups have the same name");
    case 144: return QTr("a group name cannot begin with a digit");
    case 146: return QTr("\\p or \\P is not written correctly");
    case 147: return QTr("not the name of a property for \\p or \\P");
    case 150: return QTr("a range in a character class is not valid");
    case 157: return QTr("\\g is not followed by a name or a number");
    case 160: return QTr("not the name of a (*VERB)");
    case 161: return QTr("a group number is too large");
    case 162: return QTr("a group name is missing");
    case 164: return QTr("\\o{} holds a character that is not an octal digit");
    case 167: return QTr("\\x{} holds a character that is not a hexadecimal digit");
    case 168: return QTr("\\c must be followed by a printable ASCII character");
    case 169: return QTr("\\k is not followed by a name");
    case 173: return QTr("surrogate code points (U+D800 to U+DFFF) are not allowed");
    case 178: return QTr("\\x{} or \\o{} holds no digits");
    case 197: return QTr("too many groups");
    case 199: return QTr("\\K is not allowed in a lookahead or a lookbehind");
    default: return QTr("the pattern is not written correctly");
    }
}

// Why a search stopped before it could say match or no match.
QString matchProblem(int code)
{
    // Heap limit and no memory both read as out of memory; any other negative code gets the
    // general wording.
    switch (code) {
    case PCRE2_ERROR_MATCHLIMIT: return QTr("too many combinations to try");
    case PCRE2_ERROR_DEPTHLIMIT: return QTr("the nesting went deeper than its limit");
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_NOMEMORY: return QTr("out of memory");
    case PCRE2_ERROR_JIT_STACKLIMIT: return QTr("the search ran out of stack");
    default: return QTr("the search engine returned an error");
    }
}

// Each deleter lets unique_ptr release a PCRE2 object with its own free call, on every return and
// throw.
struct CodeDeleter
{
    void operator()(pcre2_code *c) const { pcre2_code_free(c); }
};
struct MatchDataDeleter
{
    void operator()(pcre2_match_data *m) const { pcre2_match_data_free(m); }
};
struct ContextDeleter
{
    void operator()(pcre2_match_context *c) const { pcre2_match_context_free(c); }
};
struct JitStackDeleter
{
    void operator()(pcre2_jit_stack *s) const { pcre2_jit_stack_free(s); }
};

} // namespace

// Holds the compiled pattern for the Matcher's whole life; `jit` records whether JIT compilation
// succeeded.
struct Matcher::Private
{
    std::unique_ptr<pcre2_code, CodeDeleter> code;
    bool jit = false;
};

Matcher::Matcher(const QString &pattern)
    : d(std::make_unique<Private>())
{
    int error = 0;
    // On failure pcre2_compile sets `error` and `offset`; the pattern goes in as UTF-16 units with
    // its length, so no terminator is needed.
    PCRE2_SIZE offset = 0;
    // Invalid UTF-16 (a lone surrogate) in the subject simply never matches.
    d->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr));
    if (!d->code) {
        // The offset counts UTF-16 units; tell the user characters.
        const qsizetype chars = QStringView(pattern).left(qsizetype(offset)).toUcs4().size();
        const QString where = chars == 0 ? QTr("at the start") : QTr("after character %s", {QString::number(chars)});
        throw ToolError(QTr("the regular expression is not valid (%1$s): %2$s [PCRE2 %3$s: %4$s]",
                            {where, compileProblem(error), QString::number(error), pcreMessage(error)}));
    }
    // A failed JIT compile is not an error: pcre2_jit_compile then returns nonzero and searches
    // run in the interpreter.
    d->jit = pcre2_jit_compile(d->code.get(), PCRE2_JIT_COMPLETE) == 0;
}

Matcher::~Matcher() = default;

std::optional<QString> Matcher::FirstMatch(const QString &subject) const
{
    // At most one match is asked for, so the search stops after the first; only the whole match
    // text is returned, its groups dropped.
    const QList<Match> found = Matches(subject, 1);
    if (found.isEmpty())
        return std::nullopt;
    return found.first().text;
}

QList<Match> Matcher::Matches(const QString &subject, qsizetype most) const
{
    QList<Match> found;
    // Collects matches in subject order, capped by `most` as in ForEachMatch.
    ForEachMatch(subject, most, [&found](const Match &m) { found.append(m); });
    return found;
}

qsizetype Matcher::ForEachMatch(const QString &subject, qsizetype most,
                                const std::function<void(const Match &)> &found) const
{
    // Match data and context are made per call, so calls share nothing but the compiled code; a
    // `most` of zero or less searches nothing and returns 0.
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
        pcre2_match_data_create_from_pattern(d->code.get(), nullptr));
    std::unique_ptr<pcre2_match_context, ContextDeleter> context(pcre2_match_context_create(nullptr));
    if (!match || !context)
        throw ToolError(QTr("not enough memory for the search"));
    // Every offset pcre2 reports, and `from`, counts UTF-16 units, not characters.
    const auto *units = reinterpret_cast<PCRE2_SPTR>(subject.utf16());
    const auto length = PCRE2_SIZE(subject.size());
    std::unique_ptr<pcre2_jit_stack, JitStackDeleter> stack;
    // One search from `from`: on the first JIT stack overflow it makes a larger stack and retries
    // once, that stack then staying assigned for later runs in this call. It returns a
    // non-negative result or PCRE2_ERROR_NOMATCH; any other failure, a second overflow or a failed
    // stack creation included, throws.
    auto run = [&](PCRE2_SIZE from, uint32_t options) {
        int rc = pcre2_match(d->code.get(), units, length, from, options, match.get(), context.get());
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT && !stack) {
            // The JIT's own 32 KiB stack is enough for most searches; a
            // repeated group over a long subject needs more. Reserve up to
            // 512 MiB (pages are only used as the search grows) and search again.
            stack.reset(pcre2_jit_stack_create(1024 * 1024, 512 * 1024 * 1024, nullptr));
            if (stack) {
                pcre2_jit_stack_assign(context.get(), nullptr, stack.get());
                rc = pcre2_match(d->code.get(), units, length, from, options, match.get(), context.get());
            }
        }
        if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) {
            throw ToolError(QTr("the search could not be finished: %1$s [PCRE2 %2$s: %3$s]",
                                {matchProblem(rc), QString::number(rc), pcreMessage(rc)}));
        }
        return rc;
    };

    qsizetype count = 0;
    // Read after each run: pair g holds the start and end units of group g, pair 0 those of the
    // whole match; `groups` is one more than the pattern's capture groups.
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(match.get());
    const uint32_t groups = pcre2_get_ovector_count(match.get());
    PCRE2_SIZE from = 0;
    uint32_t options = 0;
    // `from` may equal `length` so that an empty match at the very end is found. Traced for a* on
    // "ba": empty at 0; the anchored non-empty retry at 0 fails, so from steps to 1; "a" over
    // units 1 to 2; then from 2, empty at 2.
    while (count < most && from <= length) {
        if (run(from, options) == PCRE2_ERROR_NOMATCH) {
            // A plain search (options 0) that finds nothing means there are no more matches.
            if (options == 0)
                break;
            // No non-empty match where an empty one was: step one character on.
            options = 0;
            from = NextCodePoint(reinterpret_cast<const char16_t *>(subject.constData()), length, from);
            continue;
        }
        // \K can put the reported start after the end; the empty text then.
        const PCRE2_SIZE start = ovector[0];
        const PCRE2_SIZE end = ovector[1] > start ? ovector[1] : start;
        Match m{subject.mid(qsizetype(start), qsizetype(end - start)), {}};
        // An unset group, one that took no part in the match, stands as nullopt, so each list
        // position stays tied to its group number.
        for (uint32_t g = 1; g < groups; ++g) {
            if (ovector[2 * g] == PCRE2_UNSET)
                m.groups.append(std::nullopt);
            else
                m.groups.append(subject.mid(qsizetype(ovector[2 * g]), qsizetype(ovector[2 * g + 1] - ovector[2 * g])));
        }
        ++count;
        found(m);
        // After an empty match, look for a non-empty one at the same place first.
        options = ovector[1] == ovector[0] ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
        from = std::max(ovector[1], start);
    }
    return count;
}

std::optional<QString> FindFirstMatch(const QString &pattern, const QString &subject)
{
    // Compiles on every call, so an invalid pattern throws here just as from the Matcher
    // constructor.
    return Matcher(pattern).FirstMatch(subject);
}

} // namespace benri
