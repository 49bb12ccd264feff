// The window on real screens: a screen too small for it, scale factors from
// 1 to 2 (set by QT_SCALE_FACTOR for the whole run, one run each, or by a
// Wayland compositor's output), and desktop fonts from 8 to 16 points. Every caption fits its control, every
// frame line is drawn, and every control can be reached and pressed.
#include "captionfit.h"
#include "readablefont.h"
#include "tabpanel.h"
#include "window1.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

class TestFit : public QObject
{
    Q_OBJECT

    std::unique_ptr<Window1> window;
    QFont desktopFont;

    TabPanel *tabs() { return window->findChild<TabPanel *>(QStringLiteral("TabPanel1")); }

    void open()
    {
        window = std::make_unique<Window1>(new QMenuBar);
        window->setErrorReporter([](const QString &) {});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

private slots:
    void initTestCase() { desktopFont = QApplication::font(); }
    void cleanup()
    {
        window.reset();
        QApplication::setFont(desktopFont);
    }

    void captionsFit_data()
    {
        QTest::addColumn<int>("points");
        for (int points = 8; points <= 16; ++points)
            QTest::addRow("desktop font %d pt", points) << points;
    }
    void captionsFit()
    {
        QFETCH(int, points);
        QFont font = desktopFont;
        font.setPointSize(points);
        QApplication::setFont(font);
        open();
        for (QWidget *control : tabs()->PlacedControls()) {
            const QString caption = CaptionOf(control);
            const int width = QFontMetrics(control->font()).horizontalAdvance(caption);
            QVERIFY2(CaptionFits(control, control->font()),
                     qPrintable(QStringLiteral("%1 \"%2\": %3 px of text in %4 px")
                                    .arg(control->objectName(), caption)
                                    .arg(width)
                                    .arg(CaptionRect(control).width())));
        }
    }

    // The text fields' and areas' frames show on all four sides.
    void frameLinesAreDrawn()
    {
        open();
        for (int page = 0; page < tabs()->count(); ++page) {
            tabs()->setCurrentIndex(page);
            const QImage shot = window->grab().toImage();
            const qreal ratio = shot.devicePixelRatio();
            for (QWidget *control : tabs()->PlacedControls()) {
                if (!control->isVisible() || !(control->inherits("TextField") || control->inherits("TextArea")))
                    continue;
                const QRect r(control->mapTo(window.get(), QPoint(0, 0)), control->size());
                const int midY = qRound((r.top() + r.height() / 2) * ratio);
                const int midX = qRound((r.left() + r.width() / 2) * ratio);
                const QRgb inside = shot.pixel(midX, midY);
                auto lineNear = [&](int x, int y, bool vertical) {
                    for (int d = -1; d <= 1; ++d) {
                        const QRgb p = vertical ? shot.pixel(x + d, y) : shot.pixel(x, y + d);
                        if (qGray(p) < qGray(inside) - 40)
                            return true;
                    }
                    return false;
                };
                const QString what = control->objectName();
                QVERIFY2(lineNear(qRound(r.left() * ratio), midY, true), qPrintable(what + " left"));
                QVERIFY2(lineNear(qRound((r.right() + 1) * ratio) - 1, midY, true), qPrintable(what + " right"));
                QVERIFY2(lineNear(midX, qRound(r.top() * ratio), false), qPrintable(what + " top"));
                QVERIFY2(lineNear(midX, qRound((r.bottom() + 1) * ratio) - 1, false), qPrintable(what + " bottom"));
            }
        }
    }

    // On a screen smaller than the window, the window fits it and the
    // content scrolls; every control can be brought into view and pressed.
    void everyControlReachable()
    {
        open();
        const QRect available = window->screen()->availableGeometry();
        // On Wayland a window does not know where it stands: its size then.
        // Once the window has its frame it is fitted again.
        const auto frame = [&] {
            return QGuiApplication::platformName() == QLatin1String("wayland")
                ? QRect(available.topLeft(), window->frameGeometry().size())
                : window->frameGeometry();
        };
        QTRY_VERIFY2(available.contains(frame()),
                     qPrintable(QStringLiteral("%1x%2 window at %3,%4 on a %5x%6 screen at scale %7")
                                    .arg(frame().width())
                                    .arg(frame().height())
                                    .arg(frame().x())
                                    .arg(frame().y())
                                    .arg(available.width())
                                    .arg(available.height())
                                    .arg(window->devicePixelRatio())));
        auto *scroller = window->findChild<QScrollArea *>();
        QVERIFY(scroller);
        int pressed = 0;
        for (QPushButton *button : window->findChildren<QPushButton *>())
            connect(button, &QPushButton::clicked, this, [&pressed] { ++pressed; });
        int buttons = 0;
        for (QWidget *control : tabs()->PlacedControls()) {
            for (int page = 0; page < tabs()->count(); ++page)
                if (tabs()->widget(page)->isAncestorOf(control))
                    tabs()->setCurrentIndex(page);
            QTRY_VERIFY(control->isVisible());
            const auto inView = [&] {
                // As a user scrolls to it: the whole control, not just its caret.
                const QRect area(control->mapTo(scroller->widget(), QPoint(0, 0)), control->size());
                scroller->ensureVisible(area.x() + area.width() / 2, area.y() + area.height() / 2, (area.width() + 1) / 2,
                                        (area.height() + 1) / 2);
                const QRect r(control->mapTo(scroller->viewport(), QPoint(0, 0)), control->size());
                return scroller->viewport()->rect().contains(r);
            };
            QTRY_VERIFY2(inView(), qPrintable(QStringLiteral("%1: scroll %2 of %3, viewport %4x%5, content %6x%7 at %8")
                                                  .arg(control->objectName())
                                                  .arg(scroller->verticalScrollBar()->value())
                                                  .arg(scroller->verticalScrollBar()->maximum())
                                                  .arg(scroller->viewport()->width())
                                                  .arg(scroller->viewport()->height())
                                                  .arg(scroller->widget()->width())
                                                  .arg(scroller->widget()->height())
                                                  .arg(control->mapTo(scroller->widget(), QPoint(0, 0)).y())));
            if (auto *button = qobject_cast<QPushButton *>(control)) {
                ++buttons;
                QTest::mouseClick(button, Qt::LeftButton);
                QCOMPARE(pressed, buttons);
            }
        }
        QCOMPARE(buttons, 10);
    }

    // A text size remembered from an earlier start is shown at once, then
    // checked once the window has painted: put right, and remembered, when
    // the fonts no longer give it.
    void rememberedTextSizeIsChecked()
    {
        using Memo = Window1::TextSizeMemo;
        auto pixels = [](Window1 &w) {
            return w.findChild<TabPanel *>(QStringLiteral("TabPanel1"))->PlacedControls().first()->font().pixelSize();
        };
        QString key;
        int fitted = 0;
        {
            Window1 fresh(new QMenuBar, nullptr, Memo{{}, [&](const QString &k, int p) { key = k, fitted = p; }});
            QVERIFY(!key.isEmpty());
            QCOMPARE(pixels(fresh), fitted);
        }
        for (const int recalled : {fitted - 1, fitted, fitted + 1}) {
            QStringList asked;
            QList<std::pair<QString, int>> remembered;
            window = std::make_unique<Window1>(new QMenuBar, nullptr,
                                               Memo{[&](const QString &k) {
                                                        asked << k;
                                                        return std::optional<int>(recalled);
                                                    },
                                                    [&](const QString &k, int p) { remembered.append({k, p}); }});
            QCOMPARE(asked, QStringList{key}); // the same fonts and screen: the same key
            QCOMPARE(pixels(*window), recalled);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            QTRY_COMPARE(pixels(*window), fitted);
            QTest::qWait(50);
            if (recalled == fitted)
                QVERIFY(remembered.isEmpty());
            else
                QCOMPARE(remembered, (QList<std::pair<QString, int>>{{key, fitted}}));
            window.reset();
        }

        // Another desktop font is another key.
        QFont font = desktopFont;
        font.setPointSize(desktopFont.pointSize() + 3);
        QApplication::setFont(font);
        QString other;
        Window1 larger(new QMenuBar, nullptr, Memo{{}, [&](const QString &k, int) { other = k; }});
        QVERIFY(!other.isEmpty());
        QVERIFY(other != key);
    }

    // The password's face the search finds is remembered by the installed
    // fonts. A start that recalls a face takes it as it is and searches no
    // more; a recalled answer that fits no installed family is no answer:
    // the search runs and is remembered.
    void rememberedPasswordFace_data()
    {
        QTest::addColumn<QString>("recalled");
        QTest::addColumn<bool>("searches");
        QTest::addRow("the face found") << QStringLiteral("found") << false;
        QTest::addRow("another installed face") << QStringLiteral("another") << false;
        QTest::addRow("no face qualified") << QStringLiteral("none") << false;
        QTest::addRow("zero") << QStringLiteral("zero") << true;
        QTest::addRow("past the installed faces") << QStringLiteral("past") << true;
    }
    void rememberedPasswordFace()
    {
        QFETCH(QString, recalled);
        QFETCH(bool, searches);
        using Memo = Window1::PasswordFaceMemo;
        auto area = [](Window1 &w) { return w.findChild<QWidget *>(QStringLiteral("TextArea4")); };
        const QStringList families = QFontDatabase::families();
        QString key;
        int found = 0;
        QFont base;
        {
            Window1 fresh(new QMenuBar, nullptr, {}, Memo{{}, [&](const QString &k, int n) { key = k, found = n; }});
            base = area(fresh)->font();
            QTRY_VERIFY(found != 0);
            QVERIFY(!key.isEmpty());
            QCOMPARE(area(fresh)->font(), ReadablePasswordFont(base));
            // Hinted as the desktop hints text, though the captions beside it are not.
            QCOMPARE(area(fresh)->font().hintingPreference(), QFont::PreferDefaultHinting);
        }
        QVERIFY2(found >= 1 && found <= families.size(), "a face qualifies with the fonts the install script brings");
        const int other = found == 1 ? 2 : 1;
        const int given = recalled == u"found" ? found
            : recalled == u"another"           ? other
            : recalled == u"none"              ? int(families.size()) + 1
            : recalled == u"zero"              ? 0
                                               : int(families.size()) + 2;
        QStringList asked;
        QList<std::pair<QString, int>> remembered;
        window = std::make_unique<Window1>(new QMenuBar, nullptr, Window1::TextSizeMemo{},
                                           Memo{[&](const QString &k) {
                                                    asked << k;
                                                    return std::optional<int>(given);
                                                },
                                                [&](const QString &k, int n) { remembered.append({k, n}); }});
        QCOMPARE(asked, QStringList{key}); // the same fonts: the same key
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        if (searches) {
            QTRY_COMPARE(remembered, (QList<std::pair<QString, int>>{{key, found}}));
            QCOMPARE(area(*window)->font(), ReadablePasswordFont(base));
        } else {
            QTRY_COMPARE(area(*window)->font(), PasswordFont(base, recalled == u"none" ? QString() : families[given - 1]));
            QTest::qWait(50);
            QVERIFY(remembered.isEmpty());
        }
    }
};

QTEST_MAIN(TestFit)
#include "tst_fit.moc"
