// The window's codecs over text in pieces: each stage keeps only what a
// piece's end cut short (half a surrogate pair, an escape, a group of
// bytes, a Shift_JIS lead byte), and hands the rest on at once.
#include "codec.h"

#include "charset/utf16.h"
#include "codec/codecparts.h"

namespace benri {
namespace {

// Pieces are gathered up to this many characters before they are worked on,
// so that the work goes in runs of a useful size.
constexpr qsizetype kRun = 1 << 16;

// Calls `use` with runs of the text, each of whole characters: a high
// surrogate at a run's end waits for the next.
template <typename Use>
void inRuns(const TextPieces &text, Use use)
{
    QString run;
    run.reserve(kRun + 1);
    for (const QStringView piece : text) {
        for (qsizetype at = 0; at < piece.size();) {
            const qsizetype take = std::min(piece.size() - at, kRun - run.size());
            run.append(piece.sliced(at, take));
            at += take;
            if (run.size() < kRun)
                continue;
            const bool cut = IsHighSurrogate(run.back().unicode());
            const QChar kept = run.back();
            if (cut)
                run.chop(1);
            use(run);
            run.truncate(0);
            if (cut)
                run.append(kept);
        }
    }
    use(run);
}

// The text's bytes in the chosen set, a run at a time.
template <typename Use>
void inBytes(const TextPieces &text, CharsetChoice choice, Use use)
{
    inRuns(text, [&](const QString &run) {
        if (!run.isEmpty())
            use(TextToCharset(run, choice));
    });
}

// Bytes read in the chosen set, handed on as text a piece at a time.
class BytesToText
{
public:
    BytesToText(CharsetChoice choice, const TextOut &out)
        : m_decoder(choice)
        , m_out(out)
    {
    }

    void feed(QByteArrayView bytes)
    {
        m_text.truncate(0);
        m_decoder.feed(bytes, m_text);
        m_out(m_text);
    }

    void finish()
    {
        m_text.truncate(0);
        m_decoder.finish(m_text);
        m_out(m_text);
    }

private:
    CharsetDecoder m_decoder;
    const TextOut &m_out;
    QString m_text;
};

// Whether "=?" stands in the text, across pieces too: only then can it be a
// mail header value.
bool mayHoldEncodedWord(const TextPieces &text)
{
    QChar last;
    for (const QStringView piece : text) {
        if (piece.isEmpty())
            continue;
        if ((last == u'=' && piece.front() == u'?') || MayHoldEncodedWord(piece))
            return true;
        last = piece.back();
    }
    return false;
}

} // namespace

void Base64EncodeText(const TextPieces &text, CharsetChoice choice, const TextOut &out)
{
    // Whole lines at a time (of 76 characters, 57 bytes each), with the line
    // feed between them that the whole text would have there.
    constexpr int kWrap = kBase64LineWidth;
    constexpr qsizetype kLines = kWrap / 4 * 3 * 4096;
    QByteArray pending;
    bool first = true;
    auto put = [&](const QByteArray &bytes) {
        if (!first)
            out(u"\n");
        out(EncodeBase64(bytes, kWrap));
        first = false;
    };
    inBytes(text, choice, [&](const QByteArray &bytes) {
        pending.append(bytes);
        if (pending.size() < kLines)
            return;
        const qsizetype whole = pending.size() / kLines * kLines;
        put(pending.first(whole));
        pending.remove(0, whole);
    });
    if (!pending.isEmpty())
        put(pending);
}

void Base64DecodeText(const TextPieces &text, CharsetChoice choice, const TextOut &out)
{
    // A header value is a line or a few, read whole as the whole-text form
    // reads it.
    if (mayHoldEncodedWord(text)) {
        QString whole;
        for (const QStringView piece : text)
            whole += piece;
        out(Base64DecodeText(whole, choice));
        return;
    }
    BytesToText decoded(choice, out);
    Base64Reader reader;
    QByteArray bytes;
    for (const QStringView piece : text) {
        bytes.resize(piece.size() / 4 * 3 + 3);
        const auto *p = reinterpret_cast<const char16_t *>(piece.data());
        decoded.feed(QByteArrayView(bytes.constData(), reader.read(p, p + piece.size(), bytes.data()) - bytes.constData()));
    }
    bytes.resize(2);
    decoded.feed(QByteArrayView(bytes.constData(), reader.finish(bytes.data()) - bytes.constData()));
    decoded.finish();
}

void UriEncodeText(const TextPieces &text, CharsetChoice choice, const TextOut &out)
{
    inBytes(text, choice, [&](const QByteArray &bytes) { out(EncodeURLComponent(bytes)); });
}

void UriDecodeText(const TextPieces &text, CharsetChoice choice, const TextOut &out)
{
    BytesToText decoded(choice, out);
    QString kept; // an escape the run's end may have cut: "%" and what follows it
    inRuns(text, [&](const QString &run) {
        QString whole = kept + run;
        kept.clear();
        const qsizetype percent = whole.lastIndexOf(u'%', -1);
        if (!run.isEmpty() && percent >= 0 && percent >= whole.size() - 2) {
            kept = whole.sliced(percent);
            whole.truncate(percent);
        }
        decoded.feed(UriDecodeBytes(whole, choice));
    });
    decoded.feed(UriDecodeBytes(kept, choice));
    decoded.finish();
}

} // namespace benri
