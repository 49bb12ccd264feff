// The smallest comparable program: a Qt Widgets window with one tab widget.
#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("minimal window"));
    auto *tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("page"));
    window.setCentralWidget(tabs);
    window.resize(800, 600);
    window.show();
    return app.exec();
}
