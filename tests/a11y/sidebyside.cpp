// Our text controls beside the toolkit's own, in one window, for screen
// readers to read both: a QLineEdit and a TextField, a QPlainTextEdit and a
// TextArea, each pair holding the same text, and a button before each field
// to come into it from. The accessible names tell them apart: "reference
// ..." for the toolkit's, "ours ..." for ours.
//
// Usage: sidebyside FIELD-TEXT AREA-TEXT   (a "\n" in either is a line break)
#include "accessibility.h"
#include "textarea.h"
#include "textfield.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InstallAccessibleFactory();
    const QStringList arguments = app.arguments();
    auto argument = [&arguments](int i) {
        QString text = arguments.value(i);
        return text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    };
    QWidget window;
    window.setWindowTitle(QStringLiteral("side by side"));
    auto *layout = new QVBoxLayout(&window);
    auto *referenceField = new QLineEdit(argument(1));
    auto *ourField = new TextField;
    ourField->setText(argument(1));
    auto *referenceArea = new QPlainTextEdit;
    referenceArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // as ours, whose bar is always there
    referenceArea->setPlainText(argument(2));
    referenceArea->setTabChangesFocus(true); // as ours: Tab goes on to the next control
    auto *ourArea = new TextArea;
    ourArea->setText(argument(2));
    // Buttons before each field, for the focus to come into it by Tab.
    const std::pair<QWidget *, const char *> controls[] = {
        {new QPushButton(QStringLiteral("before")), "before reference"},
        {referenceField, "reference field"},
        {new QPushButton(QStringLiteral("between")), "before ours"},
        {ourField, "ours field"},
        {referenceArea, "reference area"},
        {ourArea, "ours area"},
    };
    for (const auto &[control, name] : controls) {
        control->setAccessibleName(QString::fromLatin1(name));
        layout->addWidget(control);
    }
    window.resize(500, 400);
    window.show();
    return app.exec();
}
