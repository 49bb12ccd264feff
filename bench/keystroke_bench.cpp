// Typing, scrolling and pasting in long texts: our single-line field beside
// the toolkit's line edit, and our text area with one very long line.
#include "common.h"

#include "textarea.h"
#include "textfield.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

namespace {

// A keystroke at the end of a long single-line text, painted: our field
// beside the toolkit's line edit.
template <typename Field>
void typeAtTheEnd(benchmark::State &state, const QString &text)
{
    Field field;
    if constexpr (std::is_same_v<Field, QLineEdit>)
        field.setMaxLength(std::numeric_limits<int>::max());
    field.resize(600, 24);
    field.show();
    field.setText(text);
    field.setFocus();
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(&field, &key);
        field.repaint();
    }
}

void key(QWidget *to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(to, &press);
}

// A text area of the window's size holding `text`, shown and focused.
std::unique_ptr<TextArea> shownArea(const QString &text)
{
    auto area = std::make_unique<TextArea>();
    area->resize(734, 371);
    area->show();
    area->setText(text);
    area->setFocus();
    return area;
}

// One percent-encoded line, as "↓URIエンコード" makes of Japanese text.
QString longLine(qsizetype size)
{
    return QStringLiteral("%E3%81%82").repeated(size / 9);
}

} // namespace

void registerKeystrokes()
{
    const auto line = std::make_shared<QString>(longLine(16 * MiB));
    const QString n = sizeName(16 * MiB);
    add(QStringLiteral("Scroll/TextArea/") + n + QStringLiteral("-line"), [line](benchmark::State &state) {
        // From the top to the end, drawn there, and back.
        const auto area = shownArea(*line);
        for (auto _ : state) {
            key(area.get(), Qt::Key_End, Qt::ControlModifier);
            area->repaint();
            key(area.get(), Qt::Key_Home, Qt::ControlModifier);
            area->repaint();
        }
    })->Iterations(20);
    add(QStringLiteral("Keystroke/TextArea/") + n + QStringLiteral("-line"), [line](benchmark::State &state) {
        const auto area = shownArea(*line);
        key(area.get(), Qt::Key_End, Qt::ControlModifier);
        for (auto _ : state) {
            key(area.get(), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            area->repaint();
        }
    })->Iterations(20);
    const auto json = std::make_shared<QString>(pastedJson(16 * MiB));
    add(QStringLiteral("Paste/TextArea/") + n, [json](benchmark::State &state) {
        const auto area = shownArea(QString());
        QGuiApplication::clipboard()->setText(*json);
        for (auto _ : state) {
            state.PauseTiming();
            area->clear();
            state.ResumeTiming();
            key(area.get(), Qt::Key_V, Qt::ControlModifier);
            area->repaint();
        }
        if (area->text().size() != json->size())
            state.SkipWithError("the paste did not arrive");
    })->Iterations(5);
    for (const char *what : {"Scroll/TextArea/16MiB-line", "Keystroke/TextArea/16MiB-line"})
        targets().push_back({QString::fromLatin1(what), QString::fromLatin1(what), {}, 50.0, {}});
    targets().push_back({QStringLiteral("Paste/TextArea/16MiB"), QStringLiteral("Paste/TextArea/16MiB"), {}, 1000.0, {}});

    // A keystroke at the start of a text, painted: it costs about the same
    // at 32 M characters as at 8 K, in many lines or in one.
    struct Text
    {
        const char *name;
        const char *small; // the text of the same shape at 8 K characters
        std::function<QString()> make;
    };
    const Text texts[] = {
        {"8K-in-1K-lines", nullptr, [] { return QStringLiteral("1234567\n").repeated(1024); }},
        {"32M-in-4M-lines", "8K-in-1K-lines", [] { return QStringLiteral("1234567\n").repeated(4 * 1024 * 1024); }},
        {"8K-line", nullptr, [] { return longLine(8 * 1024); }},
        {"32M-line", "8K-line", [] { return longLine(32 * MiB); }},
    };
    for (const Text &text : texts) {
        const QString name = QStringLiteral("Keystroke/TextArea/start-of-") + QLatin1String(text.name);
        auto made = std::make_shared<QString>(text.make());
        add(name, [made](benchmark::State &state) {
            const auto area = shownArea(*made);
            made->clear();
            for (auto _ : state) {
                key(area.get(), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                area->repaint();
            }
        })->Iterations(50);
        if (text.small) {
            targets().push_back({name, name, {}, 2.0, {}});
            targets().push_back({name + QStringLiteral(" (x 8K)"), name,
                                 QStringLiteral("Keystroke/TextArea/start-of-") + QLatin1String(text.small), 2.0, {}});
        }
    }

    for (const qsizetype size : {1 * MiB, 16 * MiB}) {
        const QString n = sizeName(size);
        auto text = std::make_shared<QString>(pastedJson(size));
        add(QStringLiteral("Keystroke/TextField/") + n,
            [text](benchmark::State &state) { typeAtTheEnd<TextField>(state, *text); })
            ->Iterations(20);
        targets().push_back({QStringLiteral("Keystroke/TextField/") + n, QStringLiteral("Keystroke/TextField/") + n, {},
                             50.0, {}});
        if (size > MiB)
            continue; // the toolkit's line edit takes seconds a key there
        add(QStringLiteral("Keystroke/QLineEdit/") + n,
            [text](benchmark::State &state) { typeAtTheEnd<QLineEdit>(state, *text); })
            ->Iterations(3);
    }
}

