// The smallest comparable program: a Qt Widgets window of the program's size
// with a menu bar carrying a Japanese caption and one tab widget. The caption
// makes it load what any Japanese window loads: the CJK faces and the
// fallback search through the installed fonts.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("minimal window"));
    window.menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    auto *tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("page"));
    tabs->setFixedSize(800, 600);
    window.setCentralWidget(tabs);
    window.show();
    return app.exec();
}
