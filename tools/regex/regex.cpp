#include "regex.h"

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
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof *buffer);
    if (length < 0)
        return QStringLiteral("error %1").arg(code);
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

// What went wrong with a pattern, in Japanese, for the mistakes people make.
QString compileProblem(int code)
{
    switch (code) {
    case 101: return QStringLiteral("パターンが \\ で終わっています");
    case 102: return QStringLiteral("パターンが \\c で終わっています");
    case 103: return QStringLiteral("\\ の後に使えない文字があります");
    case 104: return QStringLiteral("{} の回数の大小が逆です");
    case 105: return QStringLiteral("{} の回数が大きすぎます");
    case 106: return QStringLiteral("文字クラスを閉じる「]」がありません");
    case 107: return QStringLiteral("文字クラスの中で使えないエスケープがあります");
    case 108: return QStringLiteral("文字クラスの範囲の大小が逆です");
    case 109: return QStringLiteral("繰り返しの指定の前に、繰り返せるものがありません");
    case 111: return QStringLiteral("「(?」の後に使えない文字があります");
    case 112: return QStringLiteral("POSIX 文字クラスは [] の中でしか使えません");
    case 114: return QStringLiteral("閉じ括弧「)」がありません");
    case 115: return QStringLiteral("存在しないグループを参照しています");
    case 118: return QStringLiteral("コメント「(?#」を閉じる「)」がありません");
    case 119:
    case 133: return QStringLiteral("括弧の入れ子が深すぎます");
    case 120:
    case 186: return QStringLiteral("正規表現が大きすぎます");
    case 121: return QStringLiteral("メモリが足りません");
    case 122: return QStringLiteral("対応する開き括弧のない「)」があります");
    case 124: return QStringLiteral("条件を閉じる「)」がありません");
    case 125: return QStringLiteral("後読みの長さが一定ではありません");
    case 130: return QStringLiteral("POSIX 文字クラスの名前が正しくありません");
    case 134: return QStringLiteral("\\x{} や \\o{} の文字コードが大きすぎます");
    case 135:
    case 187: return QStringLiteral("後読みが複雑すぎます");
    case 137: return QStringLiteral("\\F, \\L, \\l, \\N{name}, \\U, \\u は使えません");
    case 142: return QStringLiteral("グループ名が正しくありません（閉じる記号がありません）");
    case 143: return QStringLiteral("同じ名前のグループが二つあります");
    case 144: return QStringLiteral("グループ名を数字で始めることはできません");
    case 146: return QStringLiteral("\\p や \\P の書き方が正しくありません");
    case 147: return QStringLiteral("\\p や \\P のプロパティ名が正しくありません");
    case 150: return QStringLiteral("文字クラスの範囲が正しくありません");
    case 157: return QStringLiteral("\\g の後に名前か番号がありません");
    case 160: return QStringLiteral("(*VERB) の名前が正しくありません");
    case 161: return QStringLiteral("グループの番号が大きすぎます");
    case 162: return QStringLiteral("グループ名がありません");
    case 164: return QStringLiteral("\\o{} に 8 進数でない文字があります");
    case 167: return QStringLiteral("\\x{} に 16 進数でない文字があります");
    case 168: return QStringLiteral("\\c の後には表示できる ASCII 文字が必要です");
    case 169: return QStringLiteral("\\k の後に名前がありません");
    case 173: return QStringLiteral("サロゲートの文字コード（U+D800〜U+DFFF）は使えません");
    case 178: return QStringLiteral("\\x{} や \\o{} に数字がありません");
    case 197: return QStringLiteral("グループが多すぎます");
    case 199: return QStringLiteral("先読みや後読みの中で \\K は使えません");
    default: return QStringLiteral("書き方に誤りがあります");
    }
}

// Why a search stopped before it could say match or no match.
QString matchProblem(int code)
{
    switch (code) {
    case PCRE2_ERROR_MATCHLIMIT: return QStringLiteral("試す組み合わせが多すぎます");
    case PCRE2_ERROR_DEPTHLIMIT: return QStringLiteral("入れ子の深さが上限を超えました");
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_NOMEMORY: return QStringLiteral("メモリが足りません");
    case PCRE2_ERROR_JIT_STACKLIMIT: return QStringLiteral("検索に使うスタックが足りません");
    default: return QStringLiteral("検索エンジンがエラーを返しました");
    }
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
        const QString where = chars == 0 ? QStringLiteral("先頭") : QStringLiteral("%1文字目の後").arg(chars);
        throw ToolError(QStringLiteral("正規表現が正しくありません（%1）: %2 [PCRE2 %3: %4]")
                            .arg(where)
                            .arg(compileProblem(error))
                            .arg(error)
                            .arg(pcreMessage(error)));
    }
    d->jit = pcre2_jit_compile(d->code.get(), PCRE2_JIT_COMPLETE) == 0;
}

Matcher::~Matcher() = default;

std::optional<QString> Matcher::FirstMatch(const QString &subject) const
{
    const QList<Match> found = Matches(subject, 1);
    if (found.isEmpty())
        return std::nullopt;
    return found.first().text;
}

QList<Match> Matcher::Matches(const QString &subject, qsizetype most) const
{
    QList<Match> found;
    ForEachMatch(subject, most, [&found](const Match &m) { found.append(m); });
    return found;
}

qsizetype Matcher::ForEachMatch(const QString &subject, qsizetype most,
                                const std::function<void(const Match &)> &found) const
{
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
        pcre2_match_data_create_from_pattern(d->code.get(), nullptr));
    std::unique_ptr<pcre2_match_context, ContextDeleter> context(pcre2_match_context_create(nullptr));
    if (!match || !context)
        throw ToolError(QStringLiteral("正規表現の検索に必要なメモリを確保できませんでした"));
    const auto *units = reinterpret_cast<PCRE2_SPTR>(subject.utf16());
    const auto length = PCRE2_SIZE(subject.size());
    std::unique_ptr<pcre2_jit_stack, JitStackDeleter> stack;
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
            throw ToolError(QStringLiteral("正規表現の検索を最後まで行えませんでした: %1 [PCRE2 %2: %3]")
                                .arg(matchProblem(rc))
                                .arg(rc)
                                .arg(pcreMessage(rc)));
        }
        return rc;
    };

    qsizetype count = 0;
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(match.get());
    const uint32_t groups = pcre2_get_ovector_count(match.get());
    PCRE2_SIZE from = 0;
    uint32_t options = 0;
    while (count < most && from <= length) {
        if (run(from, options) == PCRE2_ERROR_NOMATCH) {
            if (options == 0)
                break;
            // No non-empty match where an empty one was: step one character on.
            options = 0;
            from += from + 1 < length && subject.at(qsizetype(from)).isHighSurrogate()
                        && subject.at(qsizetype(from) + 1).isLowSurrogate()
                ? 2
                : 1;
            continue;
        }
        // \K can put the reported start after the end; the empty text then.
        const PCRE2_SIZE start = ovector[0];
        const PCRE2_SIZE end = ovector[1] > start ? ovector[1] : start;
        Match m{subject.mid(qsizetype(start), qsizetype(end - start)), {}};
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
    return Matcher(pattern).FirstMatch(subject);
}

} // namespace benri
