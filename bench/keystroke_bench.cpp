// A keystroke at the end of a long single-line text: our field beside the
// toolkit's line edit.
#include "common.h"

#include "textfield.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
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

} // namespace

void registerKeystrokes()
{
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

