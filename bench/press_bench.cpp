// Presses through the real window, beside the toolkit's bare cost of showing
// the same result.
#include "common.h"

#include "codec/codec.h"
#include "textarea.h"
#include "textfield.h"
#include "window1.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

using namespace benri;

namespace {

struct Page
{
    const char *button;
    const char *input;
    const char *output;
};

// Each control a Page names is either a TextArea or a TextField, so the area cast is tried first
// and the field is the fallback.
void setText(QWidget *w, const QString &text)
{
    if (auto *area = qobject_cast<TextArea *>(w))
        area->setText(text);
    else
        qobject_cast<TextField *>(w)->setText(text);
}

// Reads the control with the same TextArea-then-TextField dispatch as setText.
QString textOf(QWidget *w)
{
    if (auto *area = qobject_cast<TextArea *>(w))
        return area->text();
    return qobject_cast<TextField *>(w)->text();
}

} // namespace

// One window serves the whole benchmark process: it is created and shown on the first call and
// never deleted, so every registered benchmark presses the same window. The error reporter turns
// any handler failure into qFatal, so a failing tool stops the run instead of being timed. This
// function sits outside the anonymous namespace so that startup_bench.cpp can declare it.
Window1 &benchWindow()
{
    static Window1 *w = [] {
        auto *created = new Window1;
        created->setErrorReporter([](const QString &m) { qFatal("handler failed: %s", qPrintable(m)); });
        created->show();
        return created;
    }();
    return *w;
}

namespace {

Window1 &window()
{
    return benchWindow();
}

// Shows a control's page and lets the window paint, as after a press.
void settle(QWidget *w)
{
    // The control's parent is the tab page holding it; making that page current shows the control.
    // processEvents then delivers pending events, and repaint paints at once, so the cost of
    // drawing the result lands inside the timed part.
    window().findChild<QTabWidget *>(QStringLiteral("TabPanel1"))->setCurrentWidget(w->parentWidget());
    QCoreApplication::processEvents();
    window().repaint();
}

} // namespace

void registerPresses()
{
    // Object names of a button, the control its press reads, and the control it writes. The decode
    // rows read what the encode rows of the same page write.
    const Page pages[] = {
        {"PushButton1", "TextField1", "TextArea1"}, // Base64 encode
        {"PushButton2", "TextArea1", "TextField1"}, // Base64 decode into the single-line field
        {"PushButton7", "TextField1", "TextArea1"}, // percent-encode
        {"PushButton8", "TextArea1", "TextField1"}, // percent-decode
        {"PushButton5", "TextField3", "TextField4"}, // Base32
        {"PushButton3", "TextArea2", "TextArea3"},  // regular expression
    };
    // Every row is registered once per size, and each benchmark name ends with that size's
    // sizeName.
    for (const qsizetype size : {1 * MiB, 16 * MiB}) {
        const QString n = sizeName(size);
        // Held by shared_ptr so that the lambdas' copies share one string instead of each copying
        // megabytes.
        auto text = std::make_shared<QString>(pastedJson(size));
        for (const Page &page : pages) {
            const QString button = QString::fromLatin1(page.button);
            // The input each press reads, and the result it shows.
            auto input = std::make_shared<QString>();
            // Decode presses need encoded input: Base64 with 76-character lines for PushButton2,
            // percent-encoding for PushButton8. The regular-expression press gets a timestamped
            // line appended, so the pattern set in prepare matches near the end of the subject.
            if (button == QLatin1String("PushButton2"))
                *input = EncodeBase64(text->toUtf8(), 76);
            else if (button == QLatin1String("PushButton8"))
                *input = EncodeURLComponent(text->toUtf8());
            else if (button == QLatin1String("PushButton3"))
                *input = *text + QStringLiteral("\nerror at 2026-12-12 09:00:00\n");
            else
                *input = *text;
            // For example "Press/PushButton1/TextArea1/", which then gets "press/", "bare/" or
            // "bareio/" and the size appended.
            const QString name = QStringLiteral("Press/%1/%2/").arg(button, QString::fromLatin1(page.output));
            // Restores the same starting state before each press: the pattern, the input, an
            // emptied output, then a settle. Callers run it with timing paused, so clearing and
            // repainting the old result is never counted.
            auto prepare = [page, input] {
                Window1 &w = window();
                w.findChild<TextField *>(QStringLiteral("TextField2"))
                    ->setText(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}"));
                setText(w.findChild<QWidget *>(QString::fromLatin1(page.input)), *input);
                setText(w.findChild<QWidget *>(QString::fromLatin1(page.output)), QString());
                settle(w.findChild<QWidget *>(QString::fromLatin1(page.output)));
            };
            // Only the click and the settle that shows its result are timed. There are 2
            // iterations at 16 MiB and 10 at 1 MiB.
            add(name + QStringLiteral("press/") + n, [page, prepare](benchmark::State &state) {
                QWidget *out = window().findChild<QWidget *>(QString::fromLatin1(page.output));
                auto *b = window().findChild<QPushButton *>(QString::fromLatin1(page.button));
                for (auto _ : state) {
                    state.PauseTiming();
                    prepare();
                    state.ResumeTiming();
                    b->click();
                    settle(out);
                }
            })->Iterations(size > MiB ? 2 : 10);
            // The toolkit alone showing the same result; with readInput, also
            // reading the input, which any press must pay before its tool runs.
            auto bare = [page, prepare](bool readInput) {
                return [page, prepare, readInput](benchmark::State &state) {
                    QWidget *in = window().findChild<QWidget *>(QString::fromLatin1(page.input));
                    QWidget *out = window().findChild<QWidget *>(QString::fromLatin1(page.output));
                    auto *b = window().findChild<QPushButton *>(QString::fromLatin1(page.button));
                    // One real press, untimed, yields the exact text the tool produces, so the
                    // loop below can show that same result without running the tool.
                    prepare();
                    b->click();
                    const QString result = textOf(out);
                    for (auto _ : state) {
                        state.PauseTiming();
                        prepare();
                        state.ResumeTiming();
                        if (readInput)
                            benchmark::DoNotOptimize(textOf(in));
                        setText(out, result);
                        settle(out);
                    }
                };
            };
            add(name + QStringLiteral("bare/") + n, bare(false))->Iterations(size > MiB ? 2 : 10);
            add(name + QStringLiteral("bareio/") + n, bare(true))->Iterations(size > MiB ? 2 : 10);
            // The result shown within 100 ms at 1 MiB and within a second at 16 MiB.
            targets().push_back({name + n, name + QStringLiteral("press/") + n, {}, size > MiB ? 1000.0 : 100.0, {}});
        }
    }
}

