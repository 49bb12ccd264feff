#include "regex.h"

#include "toolerror.h"

#include <QList>

// Searched as UTF-16, the form QString holds, so nothing is converted.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace benri {
namespace {

QString pcreMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof *buffer);
    if (length < 0)
        return QStringLiteral("error %1").arg(code);
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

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

struct Matcher::Private
{
    std::unique_ptr<pcre2_code, CodeDeleter> code;
    bool jit = false;
};

Matcher::Matcher(const QString &pattern)
    : d(std::make_unique<Private>())
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Invalid UTF-16 (a lone surrogate) in the subject simply never matches.
    d->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr));
    if (!d->code) {
        // The offset counts UTF-16 units; tell the user characters.
        const qsizetype chars = QStringView(pattern).left(qsizetype(offset)).toUcs4().size();
        throw ToolError(QStringLiteral("正規表現が正しくありません: %1 at offset %2")
                            .arg(pcreMessage(error))
                            .arg(chars));
    }
    d->jit = pcre2_jit_compile(d->code.get(), PCRE2_JIT_COMPLETE) == 0;
}

Matcher::~Matcher() = default;

std::optional<QString> Matcher::FirstMatch(const QString &subject) const
{
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
        pcre2_match_data_create_from_pattern(d->code.get(), nullptr));
    std::unique_ptr<pcre2_match_context, ContextDeleter> context(pcre2_match_context_create(nullptr));
    if (!match || !context)
        throw ToolError(QStringLiteral("正規表現の検索に必要なメモリを確保できませんでした"));
    auto run = [&] {
        return pcre2_match(d->code.get(), reinterpret_cast<PCRE2_SPTR>(subject.utf16()), PCRE2_SIZE(subject.size()),
                           0, 0, match.get(), context.get());
    };
    int rc = run();
    std::unique_ptr<pcre2_jit_stack, JitStackDeleter> stack;
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        // The JIT's own 32 KiB stack is enough for most searches; a repeated
        // group over a long subject needs more. Reserve up to 512 MiB (pages
        // are only used as the search grows) and search again.
        stack.reset(pcre2_jit_stack_create(1024 * 1024, 512 * 1024 * 1024, nullptr));
        if (stack) {
            pcre2_jit_stack_assign(context.get(), nullptr, stack.get());
            rc = run();
        }
    }
    if (rc == PCRE2_ERROR_NOMATCH)
        return std::nullopt;
    if (rc < 0) {
        throw ToolError(QStringLiteral("正規表現の検索を最後まで行えませんでした: %1").arg(pcreMessage(rc)));
    }
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(match.get());
    // \K can put the reported start after the end; show the empty text then.
    const PCRE2_SIZE start = ovector[0];
    const PCRE2_SIZE end = ovector[1] > start ? ovector[1] : start;
    return subject.mid(qsizetype(start), qsizetype(end - start));
}

std::optional<QString> FindFirstMatch(const QString &pattern, const QString &subject)
{
    return Matcher(pattern).FirstMatch(subject);
}

} // namespace benri
