// The window natively on a Wayland compositor (weston): it starts, its
// pages answer, its clipboard works within it, and no request from the
// desktop (maximise, full screen) can put it or a message box into a state
// the compositor rejects, which would end the program and lose its text.
#include "tabpanel.h"
#include "textarea.h"
#include "textfield.h"
#include "window1.h"

#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

class TestWayland : public QObject
{
    Q_OBJECT

    std::unique_ptr<Window1> window;

    template <typename T = QWidget>
    T *get(const char *name)
    {
        auto *w = window->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    }

    void init()
    {
        window = std::make_unique<Window1>(new QMenuBar);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    // A press on each page, through the real compositor.
    void pagesAnswer()
    {
        auto press = [this](int page, const char *button) {
            get<TabPanel>("TabPanel1")->setCurrentIndex(page);
            QTRY_VERIFY(get(button)->isVisible());
            QTest::mouseClick(get(button), Qt::LeftButton);
        };
        press(0, "PushButton4");
        QCOMPARE(get<TextArea>("TextArea4")->text().size(), 63);
        get<TextField>("TextField1")->setText(QStringLiteral("日本語"));
        press(1, "PushButton1");
        QCOMPARE(get<TextArea>("TextArea1")->text(), QStringLiteral("5pel5pys6Kqe"));
        get<TextField>("TextField3")->setText(QStringLiteral("foobar"));
        press(2, "PushButton5");
        QCOMPARE(get<TextField>("TextField4")->text(), QStringLiteral("MZXW6YTBOI"));
        get<TextField>("TextField2")->setText(QStringLiteral("[0-9]+"));
        get<TextArea>("TextArea2")->setText(QStringLiteral("注文 12345 番"));
        press(3, "PushButton3");
        QCOMPARE(get<TextArea>("TextArea3")->text(), QStringLiteral("12345"));
        get<TextField>("TFUNIXTIME")->setText(QStringLiteral("1700000000"));
        press(4, "PushButton9");
        QVERIFY2(get<TextField>("TFSQLDATETIME")->text().contains(QStringLiteral("2023")),
                 qPrintable(get<TextField>("TFSQLDATETIME")->text()));
        get<TextField>("TFQRText")->setText(QStringLiteral("abc"));
        press(5, "PushButton10");
        QCOMPARE(get("QRCanvas")->accessibleDescription(), QStringLiteral("「abc」のQRコード"));
    }

    // What the program copies, it pastes back, through the compositor's
    // clipboard.
    void clipboardWithinTheProgram()
    {
        if (qEnvironmentVariableIsEmpty("BENRI_WAYLAND_SEAT"))
            QSKIP("a compositor without a seat has no clipboard; the run on weston with a seat checks it");
        get<TabPanel>("TabPanel1")->setCurrentIndex(0);
        QTRY_VERIFY(get("PushButton6")->isVisible());
        QTest::mouseClick(get("PushButton6"), Qt::LeftButton);
        const QString password = get<TextArea>("TextArea4")->text();
        QCOMPARE(password.size(), 63);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), password);
        get<TabPanel>("TabPanel1")->setCurrentIndex(1);
        auto *field = get<TextField>("TextField1");
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), password);
    }

    // Requests the compositor answers with a size the window does not take:
    // the window stays as it is, and so does what it holds.
    void statesTheWindowDoesNotTake_data()
    {
        QTest::addColumn<Qt::WindowState>("state");
        QTest::newRow("maximised") << Qt::WindowMaximized;
        QTest::newRow("full screen") << Qt::WindowFullScreen;
    }
    void statesTheWindowDoesNotTake()
    {
        QFETCH(Qt::WindowState, state);
        get<TextField>("TextField1")->setText(QStringLiteral("日本語のテキスト"));
        const QSize size = window->size();
        for (int i = 0; i < 5; ++i) {
            window->windowHandle()->setWindowStates(state);
            QTest::qWait(200);
            QTRY_COMPARE(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen), Qt::WindowStates());
            QTRY_COMPARE(window->size(), size);
        }
        QCOMPARE(get<TextField>("TextField1")->text(), QStringLiteral("日本語のテキスト"));
    }

    // An error's message box, asked to fill the screen: it stays as it is,
    // closes when answered, and the program goes on.
    void messageBoxKeepsItsSize()
    {
        get<TabPanel>("TabPanel1")->setCurrentIndex(3);
        get<TextField>("TextField2")->setText(QStringLiteral("("));
        get<TextArea>("TextArea2")->setText(QStringLiteral("abc"));
        QPointer<QMessageBox> box;
        QSize size;
        int kept = 0;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
            QTRY_VERIFY(box->windowHandle() && box->windowHandle()->isExposed());
            size = box->size();
            for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen, Qt::WindowMaximized}) {
                box->windowHandle()->setWindowStates(state);
                QTest::qWait(200);
                if (QTest::qWaitFor([&] {
                        return !(box->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) && box->size() == size;
                    }))
                    ++kept;
            }
            box->accept();
        });
        QTest::mouseClick(get("PushButton3"), Qt::LeftButton); // the box runs its own loop meanwhile
        QCOMPARE(kept, 3);
        QVERIFY(!box);
        QCOMPARE(get<TextField>("TextField2")->text(), QStringLiteral("("));
    }
};

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"
