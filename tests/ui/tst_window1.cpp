/*
 * Drives Window1, a fixed-size window whose six tab pages generate passwords, encode and decode
 * BASE64, URI and BASE32 text, test regular expressions, convert UNIX times and draw QR codes. It
 * works through Qt Test and, where the point is what other programs see, through the X server with
 * xclip, xdotool, fc-list, zbarimg and rsvg-convert. init builds a fresh window before each test
 * function and routes its error messages into errors. cleanup destroys that window and requires
 * every collected message to contain Japanese. The kControls table feeds the layout, focus-order,
 * Return-key and accessible-name tests. Tests reach controls by object name through get(), and
 * press() turns to a button's page before clicking it.
 */
#include "accessibility.h"
#include "canvas.h"
#include "qrreader.h"
#include "smalldisk.h"
#include "readablefont.h"
#include "typing.h"
#include "window1.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QAbstractItemView>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include "textarea.h"
#include "textfield.h"
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QProcess>
#include <QRawFont>
#include <QTextLayout>
#include <QGlyphRun>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// The characters the tests accept in a password made with the boxes as they are at opening, which
// passwordAfterOpening checks one by one. The font tests append the symbol characters to it, so
// that they cover every character a password can show.
const char kDefaultPool[] = "2345689710adefghmnrtybcilkjvwxozpqsABCDEFGHJLMNQRTYIVWXOZPKS";

// The window's controls as the user sees them: page (1-6), focus place,
// window position and size, caption.
struct Expected
{
    // The control's objectName, which get() looks up; a misspelt name stops the whole run.
    const char *name;
    // Class name checked with QObject::inherits, so a subclass of the named class also passes.
    const char *kind;
    int page;
    // Only the relative order within a page counts, since focusOrder stable-sorts by it. Labels
    // carry numbers too, but they drop out when their focus policy is Qt::NoFocus, which is a
    // QLabel's default.
    int tab;
    // Top-left and size in the coordinates of the window's central widget, as mapTo computes them
    // in controls().
    QRect rect;
    // nullptr skips the caption check. An empty string is compared against captionOf, which also
    // gives an empty string for kinds it does not read, such as TextArea and Canvas.
    const char *caption;
};

// One row per control. controls_data, focusOrder, returnPressesTheFocusedButton_data and
// accessibleNames_data all iterate this table, so adding a control here adds it to each of those
// checks.
const Expected kControls[] = {
    {"StaticText1", "QLabel", 1, 0, {44, 60, 157, 20}, "文字列の長さ 63文字"},
    {"CheckBoxUPPER", "QCheckBox", 1, 2, {62, 103, 193, 20}, "アルファベット大文字(A-Z)"},
    {"CheckBoxLOWER", "QCheckBox", 1, 3, {62, 135, 193, 20}, "アルファベット小文字(a-z)"},
    {"CheckBoxNUMBRE", "QCheckBox", 1, 4, {62, 167, 193, 20}, "数字(0-9)"},
    {"CheckBoxEXCEPT", "QCheckBox", 1, 5, {286, 135, 229, 20}, "紛らわしい文字除外(0とO、1とl)"},
    {"PushButton4", "QPushButton", 1, 7, {552, 167, 208, 20}, "生成"},
    {"CheckBoxKIGOU", "QCheckBox", 1, 8, {286, 103, 229, 20}, "記号"},
    {"Slider1", "QSlider", 1, 9, {213, 64, 547, 16}, nullptr},
    {"TextArea4", "TextArea", 1, 10, {44, 199, 716, 365}, ""},
    {"PushButton6", "QPushButton", 1, 11, {552, 135, 208, 20}, "生成してクリップボードへコピー"},
    {"Label1", "QLabel", 2, 0, {33, 49, 142, 20}, "エンコードしたい文字列"},
    {"TextField1", "TextField", 2, 1, {33, 81, 734, 22}, ""},
    {"TextArea1", "TextArea", 2, 2, {33, 190, 734, 371}, ""},
    {"Label2", "QLabel", 2, 3, {33, 158, 142, 20}, "文字列"},
    {"PopupMenu1", "QComboBox", 2, 4, {33, 115, 100, 20}, "UTF8"},
    {"PushButton1", "QPushButton", 2, 5, {491, 113, 136, 22}, "↓BASE64エンコード"},
    {"PushButton2", "QPushButton", 2, 6, {639, 113, 128, 22}, "↑BASE64デコード"},
    {"PushButton7", "QPushButton", 2, 7, {203, 113, 136, 22}, "↓URIエンコード"},
    {"PushButton8", "QPushButton", 2, 8, {351, 113, 128, 22}, "↑URIデコード"},
    {"Label6", "QLabel", 3, 0, {40, 52, 241, 20}, "エンコードしたい文字列"},
    {"TextField3", "TextField", 3, 1, {40, 84, 720, 22}, ""},
    {"TextField4", "TextField", 3, 2, {40, 150, 720, 22}, ""},
    {"PushButton5", "QPushButton", 3, 3, {604, 118, 156, 20}, "BASE32エンコード"},
    {"PushButton3", "QPushButton", 4, 0, {635, 117, 132, 22}, "マッチ"},
    {"Label3", "QLabel", 4, 1, {33, 118, 142, 20}, "マッチしたい文字列"},
    {"Label4", "QLabel", 4, 2, {33, 51, 142, 20}, "正規表現"},
    {"TextField2", "TextField", 4, 3, {33, 83, 734, 22}, ""},
    {"TextArea2", "TextArea", 4, 4, {33, 150, 734, 209}, ""},
    {"Label5", "QLabel", 4, 5, {33, 371, 142, 20}, "結果"},
    {"TextArea3", "TextArea", 4, 6, {33, 403, 734, 160}, ""},
    {"TFUNIXTIME", "TextField", 5, 0, {186, 67, 391, 22}, ""},
    {"Label7", "QLabel", 5, 1, {40, 67, 134, 20}, "UNIX TIME"},
    {"Label8", "QLabel", 5, 2, {40, 134, 134, 20}, "SQL DATE TIME"},
    {"TFSQLDATETIME", "TextField", 5, 3, {186, 132, 391, 22}, ""},
    {"PushButton9", "QPushButton", 5, 4, {606, 69, 154, 20}, "変換"},
    {"TFQRText", "TextField", 6, 0, {104, 50, 571, 22}, ""},
    {"Label9", "QLabel", 6, 1, {32, 52, 48, 20}, "文字列"},
    {"PushButton10", "QPushButton", 6, 2, {687, 52, 80, 20}, "作成"},
    {"QRCanvas", "Canvas", 6, 3, {137, 84, 526, 476}, nullptr},
};

// Reads the text a user sees on the control. QAbstractButton covers both push buttons and check
// boxes, and a combo box yields its current item. Any other kind yields an empty string.
QString captionOf(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    if (auto *field = qobject_cast<TextField *>(w))
        return field->text();
    if (auto *popup = qobject_cast<QComboBox *>(w))
        return popup->currentText();
    return QString();
}

// The clipboard as another program on the display reads it.
QByteArray readClipboardElsewhere(const QStringList &extra = {})
{
    QProcess xclip;
    // xclip -o prints the named selection to standard output; extra adds options such as "-t
    // TARGETS" or "-t image/png" to ask for another target.
    xclip.start(QStringLiteral("xclip"), QStringList{"-o", "-selection", "clipboard"} + extra);
    // Our process owns the clipboard and must answer while xclip waits.
    QSignalSpy finished(&xclip, &QProcess::finished);
    // QSignalSpy::wait spins an event loop, unlike QProcess::waitForFinished, so this process can
    // serve xclip's request while it waits. On a timeout it returns a marker text that makes any
    // comparison fail visibly.
    if (!finished.wait(10000))
        return "<xclip did not finish>";
    return xclip.readAllStandardOutput();
}

// Another program on the display takes the selection (the clipboard or the
// primary selection) with `bytes` as its UTF-8 text; true once a third
// program reads them there and this one has seen that it no longer owns it.
bool offerElsewhere(const QByteArray &bytes, const char *selection = "clipboard")
{
    QProcess xclip;
    // xclip -i reads the text from its standard input and then becomes the selection's owner in
    // place of this process.
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"), QString::fromLatin1(selection)});
    xclip.write(bytes);
    // Closing the write channel gives xclip end of input; without it, xclip would keep waiting and
    // never start serving.
    xclip.closeWriteChannel();
    // It serves the selection from the background once it has read it all.
    if (!xclip.waitForFinished(10000) || xclip.exitCode() != 0)
        return false;
    // X has two selections, and the toolkit reports ownership of each separately: ownsSelection
    // for PRIMARY, ownsClipboard for CLIPBOARD.
    const auto mode = qstrcmp(selection, "primary") == 0 ? QClipboard::Selection : QClipboard::Clipboard;
    // Up to 100 rounds, each followed by a 50 ms wait, plus the time each read takes.
    for (int i = 0; i < 100; ++i) {
        QProcess reader;
        reader.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QString::fromLatin1(selection)});
        QSignalSpy finished(&reader, &QProcess::finished);
        // The reader runs through the event loop, because in early rounds this process may still
        // own the selection and must answer.
        const bool read = finished.wait(10000) && reader.readAllStandardOutput() == bytes;
        // Lets the toolkit handle the X server's notice that the selection changed hands, so the
        // ownership query below reflects it.
        QCoreApplication::processEvents();
        const bool ours = mode == QClipboard::Selection ? QGuiApplication::clipboard()->ownsSelection()
                                                        : QGuiApplication::clipboard()->ownsClipboard();
        // Both conditions are needed: the text must be readable from the display, and this process
        // must have dropped its own copy, so that a paste really fetches from the other program.
        if (read && !ours)
            return true;
        QTest::qWait(50);
    }
    return false;
}

// Runs `use` on the popup menu as soon as it shows.
void whenMenuShows(QObject *context, std::function<void(QMenu *)> use, int tries = 200)
{
    // Polls every 10 ms with a single-shot timer tied to context, so pending polls die with it.
    // Callers arm it before the action that opens the menu, so it also fires inside the menu's own
    // event loop if that action blocks until the menu closes.
    QTimer::singleShot(10, context, [context, use, tries] {
        // A menu opened by exec or popup is the application's active popup while it is open.
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            use(menu);
            // Closing the menu ends a blocking exec, returning control to the code that opened it.
            menu->close();
        } else if (tries > 0) {
            // After 200 empty polls, roughly two seconds, it gives up silently; the caller's own
            // checks then fail.
            whenMenuShows(context, use, tries - 1);
        }
    });
}

// Keysyms put on spare keycodes of the X server's keyboard map while this
// lives, then taken off again.
class KeysOnTheMap
{
public:
    // Connects to the display named by DISPLAY, so the map it changes is the one the window under
    // test reads.
    explicit KeysOnTheMap(const QList<xcb_keysym_t> &keysyms)
        : m_c(xcb_connect(nullptr, nullptr))
    {
        // On a failed connection m_codes stays empty, so bound() reports false. The destructor
        // then has nothing to unmap and only disconnects.
        if (xcb_connection_has_error(m_c))
            return;
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        // Every keycode the server supports, for example 8 through 255 gives 248, fetched in a
        // single request.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
            m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, uint8_t(count)), nullptr);
        if (!map)
            return;
        // The keysyms form a table with per entries for each keycode, so keycode min_keycode + k
        // occupies entries k * per up to (k + 1) * per.
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        const int per = map->keysyms_per_keycode;
        // Scans from the highest keycode down and takes keycodes whose every keysym is 0 (no
        // symbol), so keys a real keyboard uses are left alone.
        for (int k = count - 1; k >= 0 && m_codes.size() < keysyms.size(); --k) {
            if (std::all_of(syms + k * per, syms + (k + 1) * per, [](xcb_keysym_t s) { return s == 0; }))
                m_codes.append(xcb_keycode_t(setup->min_keycode + k));
        }
        free(map);
        // With fewer spare keycodes than keysyms asked for, nothing on the map is changed.
        if (m_codes.size() != keysyms.size())
            return;
        for (qsizetype i = 0; i < m_codes.size(); ++i) {
            // The same keysym in the unshifted and shifted columns, so the key gives that symbol
            // whether or not Shift is down.
            const xcb_keysym_t both[2] = {keysyms[i], keysyms[i]};
            // One keycode per request, with two keysyms for it.
            xcb_change_keyboard_mapping(m_c, 1, m_codes[i], 2, both);
        }
        // The change requests are not checked, so a round trip is made to be sure the server has
        // applied them before the test types.
        sync();
    }
    ~KeysOnTheMap()
    {
        // Puts 0 back in both columns, leaving those keycodes as spare as they were found.
        const xcb_keysym_t none[2] = {0, 0};
        for (const xcb_keycode_t code : std::as_const(m_codes))
            xcb_change_keyboard_mapping(m_c, 1, code, 2, none);
        xcb_disconnect(m_c);
    }
    // True once spare keycodes were found; the test checks this before relying on the keys.
    bool bound() const { return !m_codes.isEmpty(); }

private:
    // GetInputFocus is used only for its reply, which the server sends after handling every
    // earlier request on this connection.
    void sync() { free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    // Owned here: opened in the constructor and closed in the destructor.
    xcb_connection_t *m_c;
    // Keycodes found spare, in the same order as the keysyms given; the destructor clears exactly
    // these.
    QList<xcb_keycode_t> m_codes;
};

// Presses a key as the keyboard does, through the X server to the window.
void pressOnDisplay(QWidget *window, const char *key)
{
    // xdotool windowfocus --sync waits until the window has the input focus, so the key that
    // follows goes to it and not to whatever had focus before.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(key)});
}

} // namespace

// The test object. Its private slots are run by QTEST_MAIN, with init() before and cleanup() after
// each test function.
class TestWindow1 : public QObject
{
    Q_OBJECT

    std::unique_ptr<Window1> window;
    // Messages the window reported through the collecting reporter since the last freshWindow().
    QStringList errors;

    // Defaults to QWidget. qFatal aborts the process instead of failing one test, so a control
    // that has lost its name stops the run at once.
    template <typename T = QWidget>
    T *get(const char *name)
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    // The tab widget holding the six pages.
    QTabWidget *tabs() { return get<QTabWidget>("TabPanel1"); }

    // Page number from 1 to 6, found by which page widget contains w; 0 when w sits on none of
    // them.
    int pageOf(QWidget *w)
    {
        for (int i = 0; i < tabs()->count(); ++i)
            if (tabs()->widget(i)->isAncestorOf(w))
                return i + 1;
        return 0;
    }

    // Shows the control's page and clicks the control, as a user does.
    void press(const char *name)
    {
        // Also checks the control is a QPushButton; another class named this way makes get()
        // abort.
        auto *button = get<QPushButton>(name);
        // A control on a hidden page is not visible, so the page is turned first, as a user's
        // click would need.
        tabs()->setCurrentIndex(pageOf(button) - 1);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void freshWindow()
    {
        // Each test gets a new window and menu bar, so no state such as slider value,
        // clipboard-driven text or focus carries over between tests.
        window = std::make_unique<Window1>(new QMenuBar);
        errors.clear();
        // Replaces the default reporter, which shows a warning box as errorsShowAWarningByDefault
        // checks, so messages are collected instead of blocking in a dialog.
        window->setErrorReporter([this](const QString &m) { errors << m; });
        window->show();
        // Tests that read pixels, focus or visibility need the window mapped on the display before
        // they start.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

private slots:
    void initTestCase() { InstallAccessibleFactory(); } // as the program does at start-up
    void init() { freshWindow(); }
    void cleanup()
    {
        // Destroys the window before any check, so it is gone even when a check below fails and
        // returns early.
        window.reset();
        // Whatever went wrong, the user was told in Japanese.
        for (const QString &message : std::as_const(errors)) {
            // Counts a message as Japanese when it holds a hiragana or katakana character (U+3040
            // to U+30FF) or a common CJK ideograph (U+4E00 to U+9FFF).
            const bool japanese = std::any_of(message.begin(), message.end(), [](QChar c) {
                return (c.unicode() >= 0x3040 && c.unicode() <= 0x30FF) || (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF);
            });
            QVERIFY2(japanese, qPrintable(message));
        }
    }

    void controls_data()
    {
        // Each row carries an index into kControls, and the control's name serves as the row name.
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kControls)); ++i)
            QTest::newRow(kControls[i].name) << i;
    }
    void controls()
    {
        QFETCH(int, index);
        const Expected &e = kControls[index];
        QWidget *w = get(e.name);
        // On a mismatch the failure message shows the actual class name.
        QVERIFY2(w->inherits(e.kind), w->metaObject()->className());
        QCOMPARE(pageOf(w), e.page);
        tabs()->setCurrentIndex(e.page - 1);
        // The page change takes effect through the event loop, so visibility is polled rather than
        // checked once.
        QTRY_VERIFY(w->isVisible());
        // Positions are taken relative to the central widget, so the menu bar's height and window
        // decorations do not shift them.
        const QPoint topLeft = w->mapTo(window->centralWidget(), QPoint(0, 0));
        QCOMPARE(QRect(topLeft, w->size()), e.rect);
        if (e.caption)
            QCOMPARE(captionOf(w), QString::fromUtf8(e.caption));
        QCOMPARE(w->isEnabled(), true);
        // Every listed control must be enabled and carry no tooltip.
        QCOMPARE(w->toolTip(), QString());
        // Page 1 in the rounded face, but for the slider and the password.
        if (e.page == 1 && !qobject_cast<QSlider *>(w) && w->objectName() != QLatin1String("TextArea4"))
            QCOMPARE(w->font().families().value(0), QStringLiteral("ヒラギノ丸ゴ Pro W4"));
    }

    void hiddenPagesHideTheirControls()
    {
        // Index 1 is the BASE64/URI page, so page-1 and page-6 controls must be hidden.
        tabs()->setCurrentIndex(1);
        QTRY_VERIFY(get("TextField1")->isVisible());
        QVERIFY(!get("PushButton4")->isVisible());
        QVERIFY(!get("QRCanvas")->isVisible());
    }

    void windowSettings()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("もふりんの便利ツール"));
        // The central widget is 800 by 600. With equal minimum and maximum sizes, the resize to
        // 1200 by 900 must be ignored.
        QCOMPARE(window->centralWidget()->size(), QSize(800, 600));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        // The maximise and full-screen buttons are absent, while minimise and close remain.
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(window->windowFlags() & Qt::WindowFullscreenButtonHint));
        QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
        const QSize before = window->size();
        window->resize(1200, 900);
        QCOMPARE(window->size(), before);

        // Tab widget geometry relative to its parent, with one caption per page in page order.
        QCOMPARE(tabs()->geometry(), QRect(20, 14, 760, 566));
        const QStringList captions{"パスワード生成", "BASE64/URI", "BASE32", "正規表現", "時刻変換", "QRコード"};
        QCOMPARE(tabs()->count(), captions.size());
        for (int i = 0; i < captions.size(); ++i)
            QCOMPARE(tabs()->tabText(i), captions[i]);
    }

    void initialState()
    {
        QCOMPARE(tabs()->currentIndex(), 0);
        QVERIFY(get<QCheckBox>("CheckBoxUPPER")->isChecked());
        QVERIFY(get<QCheckBox>("CheckBoxLOWER")->isChecked());
        QVERIFY(get<QCheckBox>("CheckBoxNUMBRE")->isChecked());
        QVERIFY(!get<QCheckBox>("CheckBoxKIGOU")->isChecked());
        QVERIFY(!get<QCheckBox>("CheckBoxEXCEPT")->isChecked());
        // The slider's first value is set before its handler is bound, and
        // the label tells the length the first press makes.
        auto *slider = get<QSlider>("Slider1");
        // 63 sits within the range 8 to 256 checked below.
        QCOMPARE(slider->value(), 63);
        QCOMPARE(get<QLabel>("StaticText1")->text(), QStringLiteral("文字列の長さ 63文字"));
        QCOMPARE(slider->minimum(), 8);
        QCOMPARE(slider->maximum(), 256);
        QCOMPARE(slider->singleStep(), 1);
        // A page step of 20 is what makes PageUp in sliderKeys move from 9 to 29.
        QCOMPARE(slider->pageStep(), 20);
        QVERIFY(slider->hasTracking());
        QCOMPARE(slider->tickPosition(), QSlider::NoTicks);

        auto *popup = get<QComboBox>("PopupMenu1");
        QCOMPARE(popup->count(), 2);
        QCOMPARE(popup->itemText(0), QStringLiteral("UTF8"));
        QCOMPARE(popup->itemText(1), QStringLiteral("ShiftJIS"));
        QCOMPARE(popup->currentIndex(), 0);

        // Seven single-line fields: TextField1 to 4, TFUNIXTIME, TFSQLDATETIME and TFQRText.
        const QList<TextField *> fields = window->findChildren<TextField *>(); // the single-line ones
        QCOMPARE(fields.size(), 7);
        for (auto *field : fields) {
            QVERIFY2(field->text().isEmpty(), qPrintable(field->objectName()));
            QVERIFY(!field->isReadOnly());
        }
        const auto areas = window->findChildren<TextArea *>();
        // Four multi-line areas, of which only TextArea4, the password output, is read-only.
        QCOMPARE(areas.size(), 4);
        for (auto *area : areas) {
            QVERIFY2(area->text().isEmpty(), qPrintable(area->objectName()));
            const bool passwordArea = area->objectName() == QLatin1String("TextArea4");
            QCOMPARE(area->isReadOnly(), passwordArea);
            // The vertical scroll bar shows even when the text is empty, unless the area's page is
            // hidden.
            QVERIFY(area->verticalScrollBar()->isVisible() || !area->isVisible());
        }
        // No QR symbol exists until PushButton10 is pressed.
        QVERIFY(get<Canvas>("QRCanvas")->backdrop().isNull());
        // Out of the Tab order, but a click gives it the focus.
        QCOMPARE(get("QRCanvas")->focusPolicy(), Qt::ClickFocus);

        const auto buttons = window->findChildren<QPushButton *>();
        // Among the ten push buttons, only PushButton4 is the default button, the one Return fires
        // from a control that does not use Return itself.
        QCOMPARE(buttons.size(), 10);
        for (auto *button : buttons)
            QCOMPARE(button->isDefault(), button->objectName() == QLatin1String("PushButton4"));

        // The first press after opening uses the slider's starting value of 63.
        press("PushButton4");
        QCOMPARE(get<TextArea>("TextArea4")->text().size(), 63);
    }

    void focusOrder()
    {
        // Collects each page's focusable controls, sorts them by the tab column, and walks the
        // real focus chain from each to the next one on the list.
        for (int page = 1; page <= 6; ++page) {
            QList<QWidget *> order;
            for (const Expected &e : kControls)
                if (e.page == page && get(e.name)->focusPolicy() != Qt::NoFocus)
                    order << get(e.name);
            // The stable sort keeps table order for equal tab numbers; a control missing from the
            // table sorts first with -1.
            std::stable_sort(order.begin(), order.end(), [](QWidget *a, QWidget *b) {
                auto tab = [](QWidget *w) {
                    for (const Expected &e : kControls)
                        if (w->objectName() == QLatin1String(e.name))
                            return e.tab;
                    return -1;
                };
                return tab(a) < tab(b);
            });
            for (int i = 0; i + 1 < order.size(); ++i) {
                // The chain also passes through widgets outside the list, such as the tab bar or
                // other pages' controls. Those are skipped.
                QWidget *w = order[i]->nextInFocusChain();
                // Stopping when the walk comes back to order[i] ensures it ends even when no
                // listed control follows.
                while (!order.contains(w) && w != order[i])
                    w = w->nextInFocusChain();
                QVERIFY2(w == order[i + 1], qPrintable(QStringLiteral("after %1 comes %2, not %3")
                                                           .arg(order[i]->objectName(), w->objectName(),
                                                                order[i + 1]->objectName())));
            }
        }
    }

    void tabKeyFollowsFocusOrder()
    {
        // Index 4 is the time page, whose chain runs TFUNIXTIME, TFSQLDATETIME, PushButton9 by the
        // table.
        tabs()->setCurrentIndex(4);
        window->activateWindow();
        // Key events reach the focus widget only when the window is active, so activation is
        // awaited first.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        get("TFUNIXTIME")->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), get("TFUNIXTIME"));
        // Each Tab is sent to whichever widget has focus at that moment, as a keyboard would send
        // it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), get("TFSQLDATETIME"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), get("PushButton9"));
    }

    void usesTheMenuBarItIsGiven()
    {
        // The window is built on the stack with a bar of its own, and menuBar() must return that
        // very object.
        auto *bar = new QMenuBar;
        Window1 w(bar);
        QCOMPARE(w.menuBar(), bar);
    }

    // Every button and the slider run their handler, and each writes only
    // its own output.
    void eachControlRunsItsHandler()
    {
        // "abc" in BASE64 is "YWJj". "44GC" decodes to the UTF-8 bytes E3 81 82, that is あ, which
        // URI-encodes to %E3%81%82.
        get<TextField>("TextField1")->setText(QStringLiteral("abc"));
        press("PushButton1");
        QCOMPARE(get<TextArea>("TextArea1")->text(), QStringLiteral("YWJj"));
        get<TextArea>("TextArea1")->setText(QStringLiteral("44GC"));
        press("PushButton2");
        QCOMPARE(get<TextField>("TextField1")->text(), QStringLiteral("あ"));
        press("PushButton7");
        QCOMPARE(get<TextArea>("TextArea1")->text(), QStringLiteral("%E3%81%82"));
        get<TextArea>("TextArea1")->setText(QStringLiteral("%41%42"));
        // %41 and %42 are the ASCII codes of A and B.
        press("PushButton8");
        QCOMPARE(get<TextField>("TextField1")->text(), QStringLiteral("AB"));

        get<TextField>("TextField3")->setText(QStringLiteral("foobar"));
        press("PushButton5");
        // "foobar" in BASE32 is "MZXW6YTBOI", the standard test value with its "======" padding
        // left off.
        QCOMPARE(get<TextField>("TextField4")->text(), QStringLiteral("MZXW6YTBOI"));

        get<TextField>("TextField2")->setText(QStringLiteral("an"));
        get<TextArea>("TextArea2")->setText(QStringLiteral("banana"));
        press("PushButton3");
        // The first match of "an" in "banana" is shown, not every match.
        QCOMPARE(get<TextArea>("TextArea3")->text(), QStringLiteral("an"));

        get<TextField>("TFUNIXTIME")->setText(QStringLiteral("1700000000"));
        press("PushButton9");
        // 1700000000 seconds after the epoch falls in November 2023 in any time zone, so only the
        // year is checked.
        QVERIFY(get<TextField>("TFSQLDATETIME")->text().contains(QStringLiteral("2023")));

        get<TextField>("TFQRText")->setText(QStringLiteral("https://example.com/"));
        press("PushButton10");
        // A symbol exists as soon as the button has drawn one; its content is checked by the QR
        // tests below.
        QVERIFY(!get<Canvas>("QRCanvas")->backdrop().isNull());

        press("PushButton4");
        QCOMPARE(get<TextArea>("TextArea4")->text().size(), 63);

        get<QSlider>("Slider1")->setValue(100);
        // The label follows the slider through its handler, with no button pressed.
        QCOMPARE(get<QLabel>("StaticText1")->text(), QStringLiteral("文字列の長さ 100文字"));

        // Nothing above touched another page's input.
        QCOMPARE(get<TextField>("TextField3")->text(), QStringLiteral("foobar"));
        QCOMPARE(get<TextField>("TextField2")->text(), QStringLiteral("an"));
        QVERIFY(errors.isEmpty());
    }

    void passwordAfterOpening()
    {
        press("PushButton4");
        const QString password = get<TextArea>("TextArea4")->text();
        // Default state: 63 characters, each from kDefaultPool.
        QCOMPARE(password.size(), 63);
        for (const QChar c : password)
            QVERIFY(QString::fromLatin1(kDefaultPool).contains(c));
        press("PushButton4");
        QCOMPARE(get<TextArea>("TextArea4")->text().size(), 63);
        // Two 63-character draws from the pool matching by chance is too unlikely to count, so a
        // repeat means the generator is not drawing afresh.
        QVERIFY(get<TextArea>("TextArea4")->text() != password);
    }

    void passwordLengthFollowsSlider_data()
    {
        QTest::addColumn<int>("length");
        // Both ends of the slider's range and a value in between; each must reach both the label
        // and the password length.
        QTest::newRow("8") << 8;
        QTest::newRow("100") << 100;
        QTest::newRow("256") << 256;
    }
    void passwordLengthFollowsSlider()
    {
        QFETCH(int, length);
        get<QSlider>("Slider1")->setValue(length);
        QCOMPARE(get<QLabel>("StaticText1")->text(), QStringLiteral("文字列の長さ %1文字").arg(length));
        press("PushButton4");
        QCOMPARE(get<TextArea>("TextArea4")->text().size(), length);
    }

    void sliderKeys()
    {
        auto *slider = get<QSlider>("Slider1");
        slider->setValue(8);
        // At the minimum, Left does nothing (8 stays 8). Right adds the single step (9), PageUp
        // adds the page step (29) and End goes to the maximum.
        QTest::keyClick(slider, Qt::Key_Left);
        QCOMPARE(slider->value(), 8);
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(slider->value(), 9);
        QTest::keyClick(slider, Qt::Key_PageUp);
        QCOMPARE(slider->value(), 29);
        // Keys move the value through the same handler, so the label follows them too.
        QCOMPARE(get<QLabel>("StaticText1")->text(), QStringLiteral("文字列の長さ 29文字"));
        QTest::keyClick(slider, Qt::Key_End);
        QCOMPARE(slider->value(), 256);
        QTest::keyClick(slider, Qt::Key_Right);
        // At the maximum, Right leaves the value at 256.
        QCOMPARE(slider->value(), 256);
    }

    void exceptWithOnlyDigits()
    {
        // Only digits stay on, with look-alikes excluded; the test expects exactly the digits 2,
        // 3, 4, 5, 6, 8 and 9.
        get<QCheckBox>("CheckBoxUPPER")->setChecked(false);
        get<QCheckBox>("CheckBoxLOWER")->setChecked(false);
        get<QCheckBox>("CheckBoxEXCEPT")->setChecked(true);
        // 256 characters give every excluded digit many chances to show up if it were still in the
        // pool.
        get<QSlider>("Slider1")->setValue(256);
        press("PushButton4");
        const QString password = get<TextArea>("TextArea4")->text();
        QCOMPARE(password.size(), 256);
        for (const QChar c : password)
            QVERIFY(QStringLiteral("2345689").contains(c));
    }

    void noClassGivesEmptyTextAndClipboard()
    {
        // Setting the clipboard first shows that copying an empty password replaces it rather than
        // leaving it as it was.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        get<TextArea>("TextArea4")->setText(QStringLiteral("old"));
        // With all four character classes off there is nothing to draw from. The result is an
        // empty password, not an error, since cleanup would reject an error that is not in
        // Japanese.
        for (const char *box : {"CheckBoxUPPER", "CheckBoxLOWER", "CheckBoxNUMBRE", "CheckBoxKIGOU"})
            get<QCheckBox>(box)->setChecked(false);
        press("PushButton6");
        QCOMPARE(get<TextArea>("TextArea4")->text(), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        // An empty read from xclip means the clipboard now holds empty text, not the earlier
        // "before".
        QCOMPARE(readClipboardElsewhere(), QByteArray());
        get<TextArea>("TextArea4")->setText(QStringLiteral("old"));
        // The plain generate button clears the output too, rather than keeping "old".
        press("PushButton4");
        QCOMPARE(get<TextArea>("TextArea4")->text(), QString());
    }

    // Through the X server, as another program on the desktop would paste it.
    void copyReachesTheSystemClipboard()
    {
        // Symbols are switched on so the copied text includes characters beyond letters and
        // digits.
        get<QCheckBox>("CheckBoxKIGOU")->setChecked(true);
        press("PushButton6");
        const QString password = get<TextArea>("TextArea4")->text();
        QCOMPARE(password.size(), 63);
        QCOMPARE(QGuiApplication::clipboard()->text(), password);
        // Read back by another process, with the bytes in UTF-8 as xclip prints them.
        QCOMPARE(QString::fromUtf8(readClipboardElsewhere()), password);
        // TARGETS lists the formats the clipboard offers. The password-manager hint must be among
        // them, and its data must be "secret".
        const QByteArray targets = readClipboardElsewhere({"-t", "TARGETS"});
        QVERIFY2(targets.contains("x-kde-passwordManagerHint"), targets.constData());
        QCOMPARE(readClipboardElsewhere({"-t", "x-kde-passwordManagerHint"}), QByteArray("secret"));
    }

    // The password's face tells look-alikes apart: each pair differs in
    // more than a tenth of the pixels either inks. (The rounded face of the
    // rest of the page does not.)
    void passwordFaceTellsLookAlikesApart_data()
    {
        // One row per look-alike pair, named after its two characters.
        QTest::addColumn<QChar>("a");
        QTest::addColumn<QChar>("b");
        for (const auto &[a, b] : kLookAlikes)
            QTest::addRow("%c %c", a, b) << QChar::fromLatin1(a) << QChar::fromLatin1(b);
    }
    void passwordFaceTellsLookAlikesApart()
    {
        QFETCH(QChar, a);
        QFETCH(QChar, b);
        const QFont font = get("TextArea4")->font();
        // The password font must be fixed-pitch, and a failure names the family actually chosen.
        QVERIFY2(QFontInfo(font).fixedPitch(), qPrintable(QFontInfo(font).family()));
        const double difference = GlyphDifference(font, a, b);
        QVERIFY2(difference > 0.1, qPrintable(QStringLiteral("%1: %2").arg(QFontInfo(font).family()).arg(difference)));
    }

    // The measure above tells: the rounded face of the page fails it.
    void roundedFaceMixesLookAlikes()
    {
        const QFont rounded = get("StaticText1")->font();
        // Starts at 1, the highest difference possible, and keeps the smallest difference found
        // over all pairs.
        double worst = 1;
        for (const auto &[a, b] : kLookAlikes)
            worst = std::min(worst, GlyphDifference(rounded, QChar::fromLatin1(a), QChar::fromLatin1(b)));
        // At least one pair must fall to 0.1 or below, so the measure can tell the two faces apart
        // on this machine.
        QVERIFY2(worst <= 0.1, qPrintable(QStringLiteral("%1: %2").arg(QFontInfo(rounded).family()).arg(worst)));
        // Logs the chosen password family, which makes failures elsewhere easier to read.
        qInfo() << "password face:" << QFontInfo(get("TextArea4")->font()).family();
    }

    // Where an emoji face is installed (it is fixed-pitch and has digits),
    // the password's face is still one that draws every character of the
    // pools itself and in one colour, as the font configuration sees it:
    // the face by family and foundry (a family installed from two foundries
    // is named "Family [Foundry]" by the toolkit).
    void passwordFaceDrawsEveryCharacterItself()
    {
        // The faces fontconfig lists for `pattern`, each family with its foundry.
        auto fcFaces = [](const QString &pattern) {
            QProcess fc;
            // One output line per face: its families, comma-separated when it has several names,
            // then a tab, then its foundry.
            fc.start(QStringLiteral("fc-list"), {QStringLiteral("--format"), QStringLiteral("%{family}\t%{foundry}\n"), pattern});
            fc.waitForFinished();
            QList<std::pair<QString, QString>> faces;
            for (const QString &line : QString::fromUtf8(fc.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
                const QStringList fields = line.split(u'\t');
                // Each of a face's family names becomes an entry of its own, carrying the same
                // foundry.
                for (const QString &family : fields.value(0).split(u','))
                    faces.append({family, fields.value(1)});
            }
            return faces;
        };
        // A value in a fontconfig pattern, its special characters escaped.
        auto escaped = [](QString value) {
            // Backslash comes first in the list, so backslashes added for later characters are not
            // escaped a second time.
            for (const QChar c : {u'\\', u'-', u':', u','})
                value.replace(c, QStringLiteral("\\") + c);
            return value;
        };
        // The family as the toolkit resolved it; it may carry a "[Foundry]" suffix, which
        // SplitFaceName takes apart.
        const QString name = QFontInfo(get("TextArea4")->font()).family();
        const FaceName face = SplitFaceName(name);
        // fontconfig's pattern for faces that draw colour glyphs.
        const auto colour = fcFaces(QStringLiteral(":color=true"));
        QVERIFY2(!colour.isEmpty(), "no colour face is installed; the install script brings one");
        for (const auto &[family, foundry] : colour)
            QVERIFY2(family != face.family || (!face.foundry.isEmpty() && foundry != face.foundry), qPrintable(name));
        QString charset;
        for (const char c : QByteArray(kDefaultPool) + "()=-_:;@{}[]|!#$%&.,")
            charset += QString::number(uchar(c), 16) + u' ';
        QString pattern = QStringLiteral(":family=") + escaped(face.family);
        if (!face.foundry.isEmpty())
            pattern += QStringLiteral(":foundry=") + escaped(face.foundry);
        // Lists faces of that family and foundry covering every pool character, so an empty
        // listing means some character would come from another face.
        QVERIFY2(!fcFaces(pattern + QStringLiteral(":charset=") + charset.trimmed()).isEmpty(), qPrintable(name));
    }

    // Every character of a password stands in a cell of its own, whatever
    // face was chosen (with the fonts most desktops have, one whose "fi" is
    // a single glyph): every pair of pool characters, laid out in the
    // area's font as the area lays out its text, keeps the face's own glyph
    // for each character, one cell after another.
    void passwordCharactersHaveCellsOfTheirOwn()
    {
        const QFont font = get("TextArea4")->font();
        // The pool plus every symbol a password can hold.
        const QByteArray pool = QByteArray(kDefaultPool) + "()=-_:;@{}[]|!#$%&.,";
        QString pairs;
        // Every ordered pair of pool characters, so any ligature or contextual substitution
        // between two neighbours shows up in the glyph run.
        for (const char a : pool)
            for (const char b : pool) {
                pairs += QChar::fromLatin1(a);
                pairs += QChar::fromLatin1(b);
            }
        QTextLayout layout(pairs, font);
        // A single line with no width limit holds the whole string, laid out as QTextLayout shapes
        // text.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QList<quint32> glyphs;
        QList<QPointF> positions;
        for (const QGlyphRun &run : layout.glyphRuns()) {
            glyphs += run.glyphIndexes();
            positions += run.positions();
        }
        const QString family = QFontInfo(font).family();
        // A ligature such as "fi" would merge two characters into one glyph and make this count
        // smaller than the character count.
        QCOMPARE(glyphs.size(), pairs.size());
        // The shaped glyphs must equal the ones the font gives each character on its own, which
        // rules out substituted forms.
        QVERIFY2(glyphs == QRawFont::fromFont(font).glyphIndexesForString(pairs), qPrintable(family));
        // The first advance defines the cell width. Every later advance must match it within 0.01
        // pixel, and a failure names the pair and its index.
        const qreal cell = positions.at(1).x() - positions.at(0).x();
        QVERIFY(cell > 0);
        for (qsizetype i = 1; i < positions.size(); ++i)
            QVERIFY2(qAbs(positions.at(i).x() - positions.at(i - 1).x() - cell) < 0.01,
                     qPrintable(QStringLiteral("%1: %2 at %3").arg(family, pairs.mid(i - 1, 2)).arg(i)));
    }

    // Typing changes nothing, but the caret moves and selects, so the
    // password can be copied by keyboard alone.
    void textAreaFourIgnoresTypingButSelects()
    {
        press("PushButton4");
        auto *area = get<TextArea>("TextArea4");
        const QString before = area->text();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        area->setFocus();
        QTRY_VERIFY(area->hasFocus());
        // Printable keys and Backspace both leave the read-only text unchanged.
        QTest::keyClicks(area, QStringLiteral("xyz"));
        QTest::keyClick(area, Qt::Key_Backspace);
        QCOMPARE(area->text(), before);

        // Ctrl+Home moves to 0 and two Rights move to 2, so the caret moves even though typing is
        // ignored.
        QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(area->cursorPosition(), 0);
        QTest::keyClick(area, Qt::Key_Right);
        QTest::keyClick(area, Qt::Key_Right);
        QCOMPARE(area->cursorPosition(), 2);
        QTest::keyClick(area, Qt::Key_Home);
        // Home, then Shift+End, selects from the line's start to its end, which is the whole
        // password when it fits on one line.
        QTest::keyClick(area, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(area->selectedText(), before);
        // Ctrl+C on a read-only area still copies the selection.
        QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), before);
    }

    // Return on a focused push button presses that button, and only that one.
    void returnPressesTheFocusedButton_data()
    {
        // Two rows per push button in kControls: the main Return key, and the keypad's Enter.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        for (const Expected &e : kControls)
            if (QByteArray(e.kind) == "QPushButton") {
                QTest::addRow("%s Return", e.name) << QString::fromLatin1(e.name) << int(Qt::Key_Return);
                // A keypad Enter event carries Qt::KeypadModifier, as set when the row is run.
                QTest::addRow("%s Enter", e.name) << QString::fromLatin1(e.name) << int(Qt::Key_Enter);
            }
    }
    void returnPressesTheFocusedButton()
    {
        QFETCH(QString, name);
        QFETCH(int, key);
        auto *button = window->findChild<QPushButton *>(name);
        tabs()->setCurrentIndex(pageOf(button) - 1);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        button->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), button);
        // Counts clicks per button. operator[] adds an entry only when a button is clicked or
        // looked up.
        std::map<QPushButton *, int> clicks;
        for (auto *b : window->findChildren<QPushButton *>())
            connect(b, &QPushButton::clicked, this, [&clicks, b] { ++clicks[b]; });
        QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // Looking up clicks[button] adds its entry even at zero, so the size check that follows
        // means no other button was clicked.
        QTRY_COMPARE(clicks[button], 1);
        QCOMPARE(clicks.size(), size_t(1));
    }

    // The password shown is the one on the clipboard.
    void returnOnCopyButtonCopiesTheShownPassword()
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto *copy = get("PushButton6");
        copy->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), copy);
        // Return on the focused copy button runs the copy button itself, not the default
        // PushButton4.
        QTest::keyClick(copy, Qt::Key_Return);
        const QString shown = get<TextArea>("TextArea4")->text();
        QCOMPARE(shown.size(), 63);
        // Clipboard and area hold the same text, so a single new password was made and copied.
        QCOMPARE(QGuiApplication::clipboard()->text(), shown);
    }

    // Ctrl+PageDown and Ctrl+PageUp turn the pages from whatever control
    // has the focus, round and round.
    void ctrlPageDownWalksThePages()
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The first focusable control of each page, in page order.
        const char *firstOnPage[] = {"CheckBoxUPPER", "TextField1", "TextField3", "TextField2", "TFUNIXTIME", "TFQRText"};
        // Six Ctrl+PageDown presses from six different controls must go all the way round to the
        // first page.
        for (int page = 0; page < 6; ++page) {
            QCOMPARE(tabs()->currentIndex(), page);
            QWidget *w = get(firstOnPage[page]);
            w->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), w);
            QTest::keyClick(w, Qt::Key_PageDown, Qt::ControlModifier);
        }
        QCOMPARE(tabs()->currentIndex(), 0);
        // A text area and a slider use PageUp and PageDown on their own; with Ctrl held, the keys
        // must turn the page instead. Ctrl+PageUp from page 1 wraps to page 6.
        for (const char *name : {"TextArea4", "Slider1"}) {
            get(name)->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), get(name));
            QTest::keyClick(get(name), Qt::Key_PageUp, Qt::ControlModifier);
            QCOMPARE(tabs()->currentIndex(), 5);
            // The focus may have moved with the page, so the next key goes to whichever widget now
            // has it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
            QCOMPARE(tabs()->currentIndex(), 0);
        }
        tabs()->setCurrentIndex(3);
        get("TextArea2")->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), get("TextArea2"));
        QTest::keyClick(get("TextArea2"), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(tabs()->currentIndex(), 4);
        // The key changed the page but typed nothing into the focused area.
        QCOMPARE(get<TextArea>("TextArea2")->text(), QString());
    }

    // Every control that takes the focus has a name a screen reader reads.
    void accessibleNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accessibleName");
        // Controls that have no caption of their own get their name from the label beside them.
        // The combo box's name includes its current item.
        const std::pair<const char *, const char *> names[] = {
            {"Slider1", "文字列の長さ"},       {"TextArea4", "パスワード"},
            {"TextField1", "エンコードしたい文字列"}, {"TextArea1", "文字列"},
            {"PopupMenu1", "文字コード UTF8"}, {"TextField3", "エンコードしたい文字列"},
            {"TextField4", "結果"},            {"TextField2", "正規表現"},
            {"TextArea2", "マッチしたい文字列"}, {"TextArea3", "結果"},
            {"TFUNIXTIME", "UNIX TIME"},      {"TFSQLDATETIME", "SQL DATE TIME"},
            {"TFQRText", "文字列"},            {"QRCanvas", "QRコード"},
        };
        for (const auto &[control, accessibleName] : names)
            QTest::newRow(control) << QString::fromLatin1(control) << QString::fromUtf8(accessibleName);
        // Buttons and check boxes are read by their caption, taken from the table.
        for (const Expected &e : kControls)
            if (QByteArray(e.kind) == "QPushButton" || QByteArray(e.kind) == "QCheckBox")
                QTest::newRow(e.name) << QString::fromLatin1(e.name) << QString::fromUtf8(e.caption);
    }
    void accessibleNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, accessibleName);
        // The interface comes from the accessibility factory installed in initTestCase.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(get(name.toLatin1().constData()));
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), accessibleName);
    }

    // Under every style installed, a screen large enough shows the whole
    // window without a scroll bar.
    void noScrollBarsUnderAnyStyle_data()
    {
        QTest::addColumn<QString>("style");
        // One row per style the style factory can create on this machine.
        for (const QString &style : QStyleFactory::keys())
            QTest::newRow(qPrintable(style)) << style;
    }
    void noScrollBarsUnderAnyStyle()
    {
        QFETCH(QString, style);
        QStyle *before = QApplication::style();
        // Only the name is kept, because setting a new application style can destroy the old style
        // object.
        const QString beforeName = before->name();
        QApplication::setStyle(style);
        {
            auto *menus = new QMenuBar; // as the program's: Japanese menus
            // Japanese menu captions set the menu bar's height under each style, which decides
            // whether the content fits.
            menus->addMenu(QStringLiteral("ファイル(&F)"))->addAction(QStringLiteral("終了(&Q)"));
            menus->addMenu(QStringLiteral("編集 (&E)"))->addAction(QStringLiteral("元に戻す(&U)"));
            Window1 styled(menus);
            styled.show();
            QVERIFY(QTest::qWaitForWindowExposed(&styled));
            auto *scroller = styled.findChild<QScrollArea *>();
            QVERIFY(scroller);
            // Gives the layout time to settle after showing, before scroll-bar visibility is read.
            QTest::qWait(50);
            // The failure message reports the menu bar's height and size hint, and the window and
            // viewport sizes under that style.
            QVERIFY2(!scroller->verticalScrollBar()->isVisible() && !scroller->horizontalScrollBar()->isVisible(),
                     qPrintable(QStringLiteral("%1: menu bar %2 px (hint %3), window %4x%5, viewport %6x%7")
                                    .arg(style)
                                    .arg(styled.menuWidget()->height())
                                    .arg(styled.menuWidget()->sizeHint().height())
                                    .arg(styled.width())
                                    .arg(styled.height())
                                    .arg(scroller->viewport()->width())
                                    .arg(scroller->viewport()->height())));
        }
        QApplication::setStyle(beforeName);
    }

    // A check box toggles on a click anywhere in its rectangle, right of
    // its caption included.
    void checkBoxesAnswerTheirWholeRectangle()
    {
        tabs()->setCurrentIndex(0);
        for (const char *name : {"CheckBoxUPPER", "CheckBoxLOWER", "CheckBoxNUMBRE", "CheckBoxEXCEPT", "CheckBoxKIGOU"}) {
            auto *box = get<QCheckBox>(name);
            QTRY_VERIFY(box->isVisible());
            const QRect r = box->rect();
            // Left edge, centre, right edge, and the top and bottom right corners, each one pixel
            // inside the rectangle.
            for (const QPoint at : {QPoint(1, r.height() / 2), r.center(), QPoint(r.right() - 1, r.height() / 2),
                                    QPoint(r.right() - 1, 1), QPoint(r.right() - 1, r.bottom() - 1)}) {
                const bool was = box->isChecked();
                QTest::mouseClick(box, Qt::LeftButton, {}, at);
                // Each click must flip the state from whatever it was, so five clicks leave the
                // box opposite to where it started.
                QVERIFY2(box->isChecked() != was,
                         qPrintable(QStringLiteral("%1 at %2,%3 of %4x%5").arg(QLatin1String(name)).arg(at.x()).arg(at.y())
                                        .arg(r.width()).arg(r.height())));
            }
        }
    }

    void enterPressesTheDefaultButton()
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        get("CheckBoxKIGOU")->setFocus();
        // A check box does not act on Return, so the key reaches the default button, PushButton4.
        QTest::keyClick(get("CheckBoxKIGOU"), Qt::Key_Return);
        // The default press makes a 63-character password, and the polling allows for it arriving
        // through the event loop.
        QTRY_COMPARE(get<TextArea>("TextArea4")->text().size(), 63);
    }

    void switchingPagesKeepsText()
    {
        tabs()->setCurrentIndex(3);
        // Typed through key events rather than set directly, so the text goes in as it would from
        // a keyboard.
        QTest::keyClicks(get("TextField2"), QStringLiteral("[0-9]+"));
        tabs()->setCurrentIndex(1);
        // Leaving the page and returning must keep the field's text.
        tabs()->setCurrentIndex(3);
        QCOMPARE(get<TextField>("TextField2")->text(), QStringLiteral("[0-9]+"));
    }

    void uriPageInShiftJis()
    {
        tabs()->setCurrentIndex(1);
        auto *popup = get<QComboBox>("PopupMenu1");
        // Opens the list and picks the second item by keyboard, as a user would choose ShiftJIS.
        QTest::mouseClick(popup, Qt::LeftButton);
        QTest::keyClick(popup->view(), Qt::Key_Down);
        QTest::keyClick(popup->view(), Qt::Key_Return);
        QTRY_COMPARE(popup->currentText(), QStringLiteral("ShiftJIS"));
        auto *field = get<TextField>("TextField1");
        commitText(field, QStringLiteral("テスト"));
        press("PushButton7");
        // In Shift_JIS テ, ス and ト are the bytes 83 65, 83 58 and 83 67. The second byte of each is
        // the ASCII e, X or g, left unescaped.
        QCOMPARE(get<TextArea>("TextArea1")->text(), QStringLiteral("%83e%83X%83g"));
        field->clear();
        press("PushButton8");
        QCOMPARE(field->text(), QStringLiteral("テスト"));
        press("PushButton1");
        // Those six bytes, 83 65 83 58 83 67, in BASE64.
        QCOMPARE(get<TextArea>("TextArea1")->text(), QStringLiteral("g2WDWINn"));
        // The popup is read afresh at each press.
        popup->setCurrentIndex(0);
        press("PushButton2");
        // Back on UTF8, the same BASE64 decodes to bytes where each 0x83 is not valid UTF-8 and
        // becomes U+FFFD, while e, X and g survive.
        QCOMPARE(field->text(), QStringLiteral("\uFFFDe\uFFFDX\uFFFDg"));
        // Undecodable bytes are replaced, not reported.
        QVERIFY(errors.isEmpty());
    }

    // A mail subject pasted as it stands in a message: folded into two
    // ISO-2022-JP encoded-words, the first ending in the middle of 本 with
    // JIS mode still on (words made from bytes as in
    // fixtures/make-mime-table.py). "↑BASE64デコード" reads it as a header
    // value whatever the popup shows; an unknown charset is named and the
    // field keeps its text.
    void base64DecodeReadsAMailSubject()
    {
        tabs()->setCurrentIndex(1);
        // ShiftJIS is chosen to show that a header value is read by its own declared charset, not
        // by the popup.
        get<QComboBox>("PopupMenu1")->setCurrentIndex(1);
        auto *area = get<TextArea>("TextArea1");
        auto *field = get<TextField>("TextField1");
        // CRLF followed by a space folds the header onto a second line; the decoder must unfold it
        // and join the two words before decoding.
        area->setText(QStringLiteral("Subject: =?ISO-2022-JP?B?GyRCRnxL?=\r\n =?ISO-2022-JP?B?XDhsJE43b0w+GyhC?="));
        press("PushButton2");
        QCOMPARE(field->text(), QStringLiteral("Subject: 日本語の件名"));
        QVERIFY(errors.isEmpty());
        // An encoded word with a charset it cannot read.
        area->setText(QStringLiteral("=?x-unknown?B?YWJj?="));
        press("PushButton2");
        QCOMPARE(field->text(), QStringLiteral("Subject: 日本語の件名"));
        // Exactly one message, quoting the encoded word in 「」, and the field keeps the earlier
        // result.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("「=?x-unknown?B?YWJj?=」")), qPrintable(errors[0]));
    }

    // A decoded text with line breaks lands whole in the single-line field.
    void decodedLineBreaksAreKept()
    {
        // LF and CRLF line breaks, plus non-ASCII text.
        const QString text = QStringLiteral("{\n  \"名前\": \"値\"\r\n}\n");
        get<TextField>("TextField1")->setText(text);
        // Encodes into TextArea1, clears the field, and decodes back, so what the field holds can
        // only come from the round trip.
        press("PushButton1");
        get<TextField>("TextField1")->clear();
        press("PushButton2");
        QCOMPARE(get<TextField>("TextField1")->text(), text);
    }

    // Text another program offers is pasted whole, a leading byte-order mark
    // included (the toolkit's reading drops it): by Ctrl+V, also when the
    // text is large enough to come in increments, and by the middle button.
    void pastedByteOrderMarkStays_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("text");
        QTest::newRow("Ctrl+V") << "Ctrl+V" << QStringLiteral("\ufeffab");
        // About 3 MiB as UTF-8 (あ is three bytes), more than fits in one X request, so the text
        // crosses in pieces.
        QTest::newRow("Ctrl+V, 1 MiB in increments")
            << "Ctrl+V" << QStringLiteral("\ufeff") + QString(1024 * 1024, u'あ') + QStringLiteral("\ufeff");
        QTest::newRow("middle button") << "middle" << QStringLiteral("\ufeffab");
    }
    void pastedByteOrderMarkStays()
    {
        QFETCH(QString, way);
        QFETCH(QString, text);
        tabs()->setCurrentIndex(1);
        auto *field = get<TextField>("TextField1");
        field->clear();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        field->setFocus();
        if (way == QLatin1String("middle")) {
            // The middle button pastes the PRIMARY selection, not the clipboard.
            QVERIFY(offerElsewhere(text.toUtf8(), "primary"));
            QTest::mouseClick(field, Qt::MiddleButton, {}, field->rect().center());
        } else {
            QVERIFY(offerElsewhere(text.toUtf8()));
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        }
        // Another program's text arrives a moment later.
        QTRY_COMPARE(field->text().size(), text.size());
        QCOMPARE(field->text(), text);
        // Only the short rows encode. BOM plus "ab" is EF BB BF 61 62 in UTF-8, which is
        // "77u/YWI=", showing the mark reached the text.
        if (text.size() < 10) {
            press("PushButton1");
            QCOMPARE(get<TextArea>("TextArea1")->text(), QStringLiteral("77u/YWI="));
        }
    }

    // Every character typed arrives, those outside the Basic Multilingual
    // Plane too, as a typing tool sends them through the X server.
    void typedCharactersOfEveryPlane_data()
    {
        QTest::addColumn<QString>("control");
        // Two single-line fields and two areas, on three different pages.
        for (const char *name : {"TextField1", "TextArea1", "TextArea2", "TFQRText"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void typedCharactersOfEveryPlane()
    {
        QFETCH(QString, control);
        auto *w = get<QWidget>(qPrintable(control));
        tabs()->setCurrentIndex(pageOf(w) - 1);
        // Both TextField and TextArea expose a "text" property, which lets one row type cover
        // either kind.
        w->setProperty("text", QString());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        w->setFocus();
        QTRY_VERIFY(w->hasFocus());
        // The two keys are on the keyboard map while they are typed, as an
        // input tool's own layout has them (xdotool would otherwise map each
        // for a moment, racing the window's reading of the map).
        const KeysOnTheMap keys({0x101F600, 0x101D400}); // 😀, 𝐀
        QVERIFY(keys.bound());
        // Gives the window time to read the changed map before the first key arrives.
        QTest::qWait(200);
        const QString typed = QStringLiteral("a😀b𝐀c");
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())});
        QProcess xdotool;
        // 50 ms between keys. It runs without blocking so the window can process the keys while
        // xdotool types.
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), typed});
        QSignalSpy done(&xdotool, &QProcess::finished);
        // Up to 20 seconds for the five characters to be typed.
        QVERIFY(done.wait(20000));
        QTRY_COMPARE(w->property("text").toString(), typed);
    }

    // The tester searches the very text that was pasted: a no-break space
    // stays one, and so do the line separators and a lone CR.
    void regexSearchesTheTextAsPasted_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("shown");
        // \x{a0} names the no-break space by code point; a pattern with an ordinary space must not
        // match it.
        QTest::newRow("no-break space by its code") << QStringLiteral("a\u00a0b") << QStringLiteral("\\x{a0}")
                                                   << QStringLiteral("\u00a0");
        QTest::newRow("no-break space is not a space") << QStringLiteral("a\u00a0b") << QStringLiteral("a b")
                                                       << QStringLiteral("NOT MATCH");
        QTest::newRow("line separator") << QStringLiteral("x\u2028y") << QStringLiteral("x\\x{2028}y")
                                        << QStringLiteral("x\u2028y");
        // \n must not match U+2029, so the text is not normalised before searching.
        QTest::newRow("paragraph separator is not a line feed")
            << QStringLiteral("x\u2029y") << QStringLiteral("x\\ny") << QStringLiteral("NOT MATCH");
        QTest::newRow("lone CR") << QStringLiteral("x\ry") << QStringLiteral("x\\ry") << QStringLiteral("x\ry");
        QTest::newRow("CRLF") << QStringLiteral("x\r\ny") << QStringLiteral("\\r\\n") << QStringLiteral("\r\n");
    }

    void regexSearchesTheTextAsPasted()
    {
        QFETCH(QString, subject);
        QFETCH(QString, pattern);
        QFETCH(QString, shown);
        tabs()->setCurrentIndex(3);
        auto *area = get<TextArea>("TextArea2");
        area->clear();
        // Pasted through the clipboard and Ctrl+V, so the area's paste path is the one tested.
        QGuiApplication::clipboard()->setText(subject);
        area->setFocus();
        QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(area->text(), subject);
        get<TextField>("TextField2")->setText(pattern);
        press("PushButton3");
        // The result area shows the matched text itself, or NOT MATCH.
        QCOMPARE(get<TextArea>("TextArea3")->text(), shown);
    }

    // Whatever goes into a text area comes back character for character:
    // from the handler that reads it, from a copy, and from its text
    // interface for screen readers.
    void textAreasGiveBackWhatTheyHold_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("text");
        // Each entry holds characters a text widget could turn into something else on the way in
        // or out: separators, CRs, NUL, lone surrogates.
        const std::pair<const char *, QString> texts[] = {
            {"no-break spaces", QStringLiteral("a\u00a0b\u00a0")},
            {"line separator", QStringLiteral("x\u2028y")},
            {"paragraph separators", QStringLiteral("x\u2029y\u2029")},
            {"lone CRs", QStringLiteral("x\ry\r")},
            {"CRLFs", QStringLiteral("x\r\ny\r\n\r\n")},
            {"every break", QStringLiteral("a\nb\rc\r\nd\u2028e\u2029f\n\r")},
            {"NUL", QString::fromUtf16(u"a\0b", 3)},
            {"lone high surrogate", QString(QChar(0xD800)) + QStringLiteral("x")},
            {"lone low surrogate", QStringLiteral("x") + QChar(0xDC00)},
            {"Japanese, emoji, ideographic space", QStringLiteral("日本語\U0001F600\u3000テスト\nです")},
        };
        for (const auto &[name, text] : texts) {
            // Typing reaches what a keyboard or an input method gives:
            // printable characters and Return.
            const bool typeable = std::all_of(text.begin(), text.end(), [](QChar c) {
                // An emoji is two surrogate units, so texts containing one, like NUL, CR and the
                // separators, are not typed.
                return c == u'\n' || (c.isPrint() && !c.isSurrogate());
            });
            for (const char *area : {"TextArea1", "TextArea2"}) {
                // Four ways in: setText, Ctrl+V from the clipboard, a drop of MIME text, and one
                // key event per character.
                for (const char *way : {"set", "paste", "drop", "type"}) {
                    if (QLatin1String(way) == QLatin1String("type") && !typeable)
                        continue;
                    QTest::addRow("%s %s %s", area, way, name) << QString::fromLatin1(area) << QString::fromLatin1(way) << text;
                }
            }
            // The read-only password area is tried only with setText.
            QTest::addRow("TextArea4 set %s", name) << QStringLiteral("TextArea4") << QStringLiteral("set") << text;
        }
    }

    void textAreasGiveBackWhatTheyHold()
    {
        QFETCH(QString, area);
        QFETCH(QString, way);
        QFETCH(QString, text);
        auto *control = get<TextArea>(qPrintable(area));
        tabs()->setCurrentIndex(pageOf(control) - 1);
        control->clear();
        control->setFocus();
        if (way == QLatin1String("set")) {
            control->setText(text);
        } else if (way == QLatin1String("paste")) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
        } else if (way == QLatin1String("drop")) {
            // A drop is imitated by sending an enter event and then a drop event at the centre,
            // with no drag session.
            QMimeData data;
            data.setText(text);
            const QPoint at = control->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(control, &enter);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(control, &drop);
        } else {
            // Return for each line feed, and otherwise a key event that carries just the character
            // as its text.
            for (const QChar c : text) {
                if (c == u'\n') {
                    QTest::keyClick(control, Qt::Key_Return);
                } else {
                    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                    QApplication::sendEvent(control, &key);
                }
            }
        }
        QCOMPARE(control->text(), text);

        // Select all and Ctrl+C, so the copy path must also give the text back unchanged.
        control->selectAll();
        QTest::keyClick(control, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);

        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible && accessible->textInterface());
        // The accessible text interface counts UTF-16 units, as QString::size does, and its text
        // and Value must both match.
        QCOMPARE(accessible->textInterface()->characterCount(), int(text.size()));
        QCOMPARE(accessible->textInterface()->text(0, int(text.size())), text);
        QCOMPARE(accessible->text(QAccessible::Value), text);

        // The handlers read the areas themselves: the decoder passes text
        // without escapes through, and the pattern takes the whole subject.
        // Text that is not UTF-16 cannot be encoded or searched, and says so.
        const bool wellFormed = !std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); })
                                || text.contains(QStringLiteral("\U0001F600"));
        if (area == QLatin1String("TextArea1") && wellFormed) {
            get<TextField>("TextField1")->clear();
            // URI decoding text with no % escapes must give it back unchanged, so what the handler
            // read is checked too.
            press("PushButton8");
            QCOMPARE(get<TextField>("TextField1")->text(), text);
        } else if (area == QLatin1String("TextArea2") && wellFormed) {
            // (?s) lets . match line breaks, and \A and \z anchor the whole subject, so the match
            // equals the entire text.
            get<TextField>("TextField2")->setText(QStringLiteral("(?s)\\A.*\\z"));
            press("PushButton3");
            QCOMPARE(get<TextArea>("TextArea3")->text(), text);
        }
    }

    // The BASE32 page follows the character set chosen on the BASE64/URI page.
    void base32FollowsThePopup()
    {
        tabs()->setCurrentIndex(2);
        // The text is given to the field through commitText, not typed key by key.
        commitText(get("TextField3"), QStringLiteral("あ"));
        press("PushButton5");
        // あ as UTF-8 (E3 81 82) in unpadded BASE32 is "4OAYE".
        QCOMPARE(get<TextField>("TextField4")->text(), QStringLiteral("4OAYE"));
        get<QComboBox>("PopupMenu1")->setCurrentIndex(1);
        press("PushButton5");
        // あ in Shift_JIS is 82 A0, bits 10000 01010 10000 0(0000), which are the letters Q, K, Q
        // and A.
        QCOMPARE(get<TextField>("TextField4")->text(), QStringLiteral("QKQA"));
        get<TextField>("TextField3")->clear();
        press("PushButton5");
        // An empty input gives an empty output and no error.
        QCOMPARE(get<TextField>("TextField4")->text(), QString());
    }

    void regexPage_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("shown");
        QTest::newRow("match") << "表現" << "正規表現のテスト" << "表現";
        QTest::newRow("no match") << "xyz" << "正規表現のテスト" << "NOT MATCH";
        // "a*" matches zero characters at the start of "bbb". An empty match is shown as empty
        // text, not as NOT MATCH.
        QTest::newRow("empty match") << "a*" << "bbb" << "";
    }
    void regexPage()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, subject);
        QFETCH(QString, shown);
        tabs()->setCurrentIndex(3);
        commitText(get("TextField2"), pattern);
        commitText(get("TextArea2"), subject);
        // Seeding the output shows a press replaces it; a second press must give the same result.
        get<TextArea>("TextArea3")->setText(QStringLiteral("earlier"));
        press("PushButton3");
        QCOMPARE(get<TextArea>("TextArea3")->text(), shown);
        press("PushButton3");
        QCOMPARE(get<TextArea>("TextArea3")->text(), shown);
        QVERIFY(errors.isEmpty());
    }

    void regexErrorsKeepTheResult_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("message");
        QTest::newRow("invalid pattern") << "(" << "abc" << "正規表現が正しくありません（1文字目の後）: 閉じ括弧「)」がありません";
        // Nested repetition against 40 a's followed by a b makes the engine try an enormous number
        // of combinations before it fails, which must end in a message, not a hang.
        QTest::newRow("runaway search") << "(a+)+$" << QString(40, u'a') + u'b' << "試す組み合わせが多すぎます";
    }
    void regexErrorsKeepTheResult()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, subject);
        QFETCH(QString, message);
        get<TextField>("TextField2")->setText(pattern);
        get<TextArea>("TextArea2")->setText(subject);
        get<TextArea>("TextArea3")->setText(QStringLiteral("earlier"));
        press("PushButton3");
        // On any error the previous result stays, and exactly one message names the cause.
        QCOMPARE(get<TextArea>("TextArea3")->text(), QStringLiteral("earlier"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(message), qPrintable(errors[0]));
    }

    void timePage()
    {
        tabs()->setCurrentIndex(4);
        QTest::keyClicks(get("TFUNIXTIME"), QStringLiteral("1700000000"));
        press("PushButton9");
        const QString shown = get<TextField>("TFSQLDATETIME")->text();
        // The converted time keeps its trailing line break.
        QVERIFY2(shown.contains(QStringLiteral("2023")) && shown.endsWith(u'\n'), qPrintable(shown));
        get<TextField>("TFUNIXTIME")->setText(QStringLiteral("no digits here"));
        press("PushButton9");
        // Input without digits leaves the earlier result and reports nothing.
        QCOMPARE(get<TextField>("TFSQLDATETIME")->text(), shown);
        QVERIFY(errors.isEmpty());
    }

    // A `date` that never ends (a stand-in first on the PATH): while it
    // runs, the window takes keys from the X server, and a press meanwhile
    // runs once it has been stopped, after 10 seconds; the user reads why,
    // and the result field keeps what it had.
    void endlessDateLeavesTheWindowAnswering()
    {
        QTemporaryDir dir;
        QFile date(dir.filePath(QStringLiteral("date")));
        QVERIFY(date.open(QIODevice::WriteOnly));
        // A script named date that sleeps 60 seconds, made executable by its owner only.
        date.write("#!/bin/sh\nsleep 60\n");
        date.close();
        QVERIFY(date.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        // Its folder goes ahead of the rest of PATH, so the handler runs this script.
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + path);

        tabs()->setCurrentIndex(4);
        auto *input = get<TextField>("TFUNIXTIME");
        input->setText(QStringLiteral("1700000000"));
        get<TextField>("TFSQLDATETIME")->setText(QStringLiteral("kept"));
        get<TextField>("TextField1")->setText(QStringLiteral("abc"));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        bool typed = false;
        bool pressWaited = false;
        // Runs half a second into the press, while the handler is waiting on the script, and
        // checks that the window still receives a key from the X server.
        QTimer::singleShot(500, this, [&] {
            input->setFocus();
            pressOnDisplay(window.get(), "x");
            QTRY_COMPARE(input->text(), QStringLiteral("1700000000x"));
            typed = true;
            get<QPushButton>("PushButton1")->click();
            // Right after a click made during the wait, the BASE64 output must still be empty,
            // because that press has not run yet.
            pressWaited = get<TextArea>("TextArea1")->text().isEmpty();
        });
        // Returns after the handler has given up on the script, about 10 seconds later.
        press("PushButton9");
        // PATH is restored before the checks, so a failure below does not leave it changed.
        qputenv("PATH", path);
        QVERIFY(typed);
        QVERIFY(pressWaited);
        QCOMPARE(errors, QStringList{QStringLiteral("date -r 1700000000 が 10 秒以内に終わらなかったため、止めました")});
        QCOMPARE(get<TextField>("TFSQLDATETIME")->text(), QStringLiteral("kept"));
        // The click made during the wait ran afterwards: "abc" became "YWJj".
        QCOMPARE(get<TextArea>("TextArea1")->text(), QStringLiteral("YWJj"));
    }

    // What the screen shows in the canvas decodes, with a command-line
    // reader, to the typed text.
    void qrScreenshotDecodes()
    {
        tabs()->setCurrentIndex(5);
        const QString text = QStringLiteral("QRコードのテスト https://example.com/");
        commitText(get("TFQRText"), text);
        press("PushButton10");
        auto *canvas = get<Canvas>("QRCanvas");
        QVERIFY(!canvas->backdrop().isNull());
        QCOMPARE(canvas->toolTip(), QString());
        // The grab reads from the screen, so the canvas must be painted there first.
        QTest::qWait(200); // let the X server draw it
        const QPoint at = canvas->mapTo(window.get(), QPoint(0, 0));
        // Grabs just the canvas's rectangle out of the window as the screen shows it, not the
        // widget's own rendering.
        const QPixmap shot = window->screen()->grabWindow(window->winId(), at.x(), at.y(), canvas->width(),
                                                          canvas->height());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("canvas.png"));
        QVERIFY(shot.save(file));
        // The command-line reader must decode the screenshot back to the exact text, non-ASCII
        // included.
        QCOMPARE(ReadQRCodeWithCommand(QStringLiteral("zbarimg"), file), text);
        // The picture sits at the canvas's top left, unscaled.
        const QImage shown = shot.toImage();
        const QImage picture = canvas->backdrop();
        // The symbol's bottom-right pixel lies in its white margin.
        QCOMPARE(shown.pixel(picture.width() - 1, picture.height() - 1), qRgb(255, 255, 255));
        // Comparing the top-left region pixel for pixel against the canvas's picture shows it is
        // drawn at 0,0 with no scaling.
        QCOMPARE(shown.copy(QRect(QPoint(0, 0), picture.size())).convertToFormat(QImage::Format_RGB888),
                 picture.convertToFormat(QImage::Format_RGB888));
    }

    // A text that cannot be drawn: the canvas shows why in place of the
    // symbol (a screen reader reads the same), and the next symbol
    // replaces the words.
    void qrFailureIsShownOnTheCanvas()
    {
        auto *canvas = get<Canvas>("QRCanvas");
        QCOMPARE(canvas->accessibleDescription(), QStringLiteral("QRコードはまだ作成されていません"));
        // Counts pixels differing from the bottom-right pixel, taken as the background, so an
        // empty canvas gives 0.
        auto inkOnCanvas = [canvas] {
            const QImage shot = canvas->grab().toImage();
            const QRgb ground = shot.pixel(shot.width() - 1, shot.height() - 1);
            int ink = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    ink += shot.pixel(x, y) != ground;
            return ink;
        };
        QCOMPARE(inkOnCanvas(), 0);
        get<TextField>("TFQRText")->setText(QStringLiteral("first"));
        press("PushButton10");
        QVERIFY(!canvas->backdrop().isNull());
        // 8000 characters exceed what any QR symbol holds, so creation fails as too long.
        get<TextField>("TFQRText")->setText(QString(8000, u'x'));
        press("PushButton10");
        QVERIFY(canvas->backdrop().isNull());
        QVERIFY2(canvas->message().startsWith(QStringLiteral("QRコードを作成できません: 文字列が長すぎます [ErrorTooLong: ")),
                 qPrintable(canvas->message()));
        // More than 200 differing pixels show the message is drawn on the canvas.
        QVERIFY(inkOnCanvas() > 200);
        QCOMPARE(canvas->toolTip(), canvas->message());
        QCOMPARE(canvas->accessibleDescription(), canvas->message());
        // The message does not resize the canvas.
        QCOMPARE(canvas->geometry().size(), QSize(526, 476));
        get<TextField>("TFQRText")->setText(QString());
        // An empty text fails too, with a different error code in the message.
        press("PushButton10");
        QVERIFY(canvas->backdrop().isNull());
        QVERIFY(canvas->message().contains(QStringLiteral("[ErrorInvalidData: ")));
        get<TextField>("TFQRText")->setText(QStringLiteral("again"));
        press("PushButton10");
        // A successful symbol clears the message, the tooltip and the description.
        QVERIFY(!canvas->backdrop().isNull());
        QCOMPARE(canvas->message(), QString());
        QCOMPARE(canvas->toolTip(), QString());
        QCOMPARE(canvas->accessibleDescription(), QStringLiteral("「again」のQRコード"));
        // A long text is said up to its hundredth character, or before the
        // character (here a family emoji, joined by ZWJs) that it would split.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        // 98 a's, then a family emoji of three people joined by zero-width joiners (eight UTF-16
        // units), then "end".
        get<TextField>("TFQRText")->setText(QString(98, u'a') + family + QStringLiteral("end"));
        press("PushButton10");
        // The hundredth character falls inside the emoji cluster, so the description stops after
        // the 98 a's and adds an ellipsis.
        QCOMPARE(canvas->accessibleDescription(), QStringLiteral("「%1…」のQRコード").arg(QString(98, u'a')));
        QVERIFY(errors.isEmpty());
    }

    // The symbol leaves the window: copied by Ctrl+C after a click, and
    // saved as PNG and SVG from the canvas's menu; a program elsewhere on
    // the display and real readers read the exact text back.
    void qrCopyAndSave()
    {
        // Japanese, an emoji, a line break and an internationalised domain, all of which must
        // survive the round trip through an image.
        const QString text = QStringLiteral("日本語😀 QR\nhttps://例え.jp/?q=1");
        get<TextField>("TFQRText")->setText(text);
        press("PushButton10");
        auto *canvas = get<Canvas>("QRCanvas");
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The canvas takes focus only by click, so a click at 10,10 must give it focus before
        // Ctrl+C.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_COMPARE(QApplication::focusWidget(), canvas);
        QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
        const QImage copied = QGuiApplication::clipboard()->image();
        // The copied image is at least 1024 pixels wide.
        QVERIFY(copied.width() >= 1024);
        QTemporaryDir dir;
        const QString pasted = dir.filePath(QStringLiteral("pasted.png"));
        QFile pastedFile(pasted);
        QVERIFY(pastedFile.open(QIODevice::WriteOnly));
        // Another program asks for the image/png target, and the file written from its answer must
        // decode to the text.
        pastedFile.write(readClipboardElsewhere({"-t", "image/png"}));
        pastedFile.close();
        QCOMPARE(ReadQRCodeWithCommand(QStringLiteral("zbarimg"), pasted), text);

        const QString png = dir.filePath(QStringLiteral("saved.png"));
        const QString svg = dir.filePath(QStringLiteral("saved.svg"));
        QStringList asked;
        // Replaces the save dialog. The title picks the file: a title starting with SVG gets
        // saved.svg, and any other gets saved.png.
        window->setFileChooser([&](const QString &title, const QString &, const QString &) {
            asked << title;
            return title.startsWith(QStringLiteral("SVG")) ? svg : png;
        });
        for (const char *item : {"PNG で保存…", "SVG で保存…"}) {
            bool shown = false;
            // Armed before the key, since the menu opens through the X server. It checks the three
            // captions, all enabled, and triggers the one named item.
            whenMenuShows(this, [item, &shown](QMenu *menu) {
                shown = true;
                QStringList captions;
                for (QAction *action : menu->actions()) {
                    captions << action->text();
                    QVERIFY(action->isEnabled());
                }
                QCOMPARE(captions, QStringList({"画像をコピー", "PNG で保存…", "SVG で保存…"}));
                for (QAction *action : menu->actions())
                    if (action->text() == QString::fromUtf8(item))
                        action->trigger();
            });
            // The keyboard's menu key, sent through the X server to the focused canvas.
            pressOnDisplay(window.get(), "Menu"); // the keyboard's menu key, on the focused canvas
            QTRY_VERIFY(shown);
            // The first menu must be gone before the next round arms a new watcher, or the watcher
            // would find the old menu.
            QTRY_VERIFY(!QApplication::activePopupWidget());
        }
        // The dialog titles drop the ellipsis the menu items carry.
        QCOMPARE(asked, QStringList({"PNG で保存", "SVG で保存"}));
        QVERIFY(errors.isEmpty());
        QCOMPARE(ReadQRCodeWithCommand(QStringLiteral("zbarimg"), png), text);

        // The SVG is XML that a browser-grade renderer draws readably.
        QFile svgFile(svg);
        QVERIFY(svgFile.open(QIODevice::ReadOnly));
        // Reading every token makes any XML error show up in hasError().
        QXmlStreamReader xml(&svgFile);
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        const QString drawn = dir.filePath(QStringLiteral("drawn.png"));
        // Renders the SVG 600 pixels wide on white, which zbarimg must then read back.
        QCOMPARE(QProcess::execute(QStringLiteral("rsvg-convert"),
                                   {QStringLiteral("-w"), QStringLiteral("600"), QStringLiteral("-b"),
                                    QStringLiteral("white"), svg, QStringLiteral("-o"), drawn}),
                 0);
        QCOMPARE(ReadQRCodeWithCommand(QStringLiteral("zbarimg"), drawn), text);
    }

    // A folder that cannot be written: the user reads the path, and nothing
    // is left there. (For root, which writes into read-only folders, the
    // kernel's own /proc, where no file can be made.)
    void qrSaveFailureIsReported()
    {
        get<TextField>("TFQRText")->setText(QStringLiteral("x"));
        press("PushButton10");
        QTemporaryDir dir;
        QString folder = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(folder));
        // The folder is readable and searchable but not writable by its owner.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        if (getuid() == 0)
            folder = QStringLiteral("/proc");
        const QString target = folder + QStringLiteral("/qr.png");
        window->setFileChooser([&](const QString &, const QString &, const QString &) { return target; });
        // The second action is PNG save.
        whenMenuShows(this, [](QMenu *menu) { menu->actions().at(1)->trigger(); });
        // Emitting the signal opens the menu directly. The checks that follow assume the save has
        // finished once the emit returns.
        emit get("QRCanvas")->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(errors.size(), 1);
        // The message starts with the target path in native form, then the cause.
        QVERIFY2(errors[0].startsWith(QDir::toNativeSeparators(target) + QStringLiteral(" に保存できませんでした: ")),
                 qPrintable(errors[0]));
        QVERIFY(!QFileInfo::exists(target));
        // No file named qr.png or beginning with it, hidden ones included, may be left in the
        // folder.
        const QStringList left = QDir(folder).entryList({QStringLiteral("qr.png*")}, QDir::AllEntries | QDir::Hidden);
        QCOMPARE(left, QStringList());
        // Makes the folder writable again so the temporary directory can be removed.
        QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // On a full disk a save fails as a whole: the file it would replace is
    // the same to the byte, nothing is left beside it, and the user reads
    // the path and the cause.
    void qrSaveOnAFullDiskKeepsTheOldFile()
    {
        SmallDisk disk;
        // SmallDisk mounts only for root; without it the test is skipped, not failed.
        if (!disk.isMounted())
            QSKIP("a small file system cannot be mounted here (not root)");
        const QStringList names{QStringLiteral("keep.png"), QStringLiteral("keep.svg")};
        auto save = [&](const QString &name) {
            window->setFileChooser([&](const QString &, const QString &, const QString &) { return disk.path(name); });
            // Menu item 1 saves PNG and item 2 saves SVG.
            const int item = name.endsWith(QLatin1String(".png")) ? 1 : 2;
            whenMenuShows(this, [item](QMenu *menu) { menu->actions().at(item)->trigger(); });
            emit get("QRCanvas")->customContextMenuRequested(QPoint(5, 5));
        };
        auto bytesOf = [&](const QString &name) {
            QFile file(disk.path(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        get<TextField>("TFQRText")->setText(QStringLiteral("old"));
        press("PushButton10");
        for (const QString &name : names)
            save(name);
        // The first two saves go to a disk that still has room and must succeed.
        QVERIFY(errors.isEmpty());
        const QByteArray oldPng = bytesOf(names[0]);
        const QByteArray oldSvg = bytesOf(names[1]);
        QVERIFY(!oldPng.isEmpty() && !oldSvg.isEmpty());

        // Fills the small disk, so the next saves run out of space.
        QVERIFY(disk.fill());
        get<TextField>("TFQRText")->setText(QStringLiteral("new"));
        press("PushButton10");
        for (const QString &name : names)
            save(name);
        QCOMPARE(errors.size(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(errors[i], disk.path(names[i]) + QStringLiteral(" に保存できませんでした: No space left on device"));
        // The old files are unchanged byte for byte, and the old PNG still decodes to "old".
        QCOMPARE(bytesOf(names[0]), oldPng);
        QCOMPARE(bytesOf(names[1]), oldSvg);
        QCOMPARE(ReadQRCodeWithCommand(QStringLiteral("zbarimg"), disk.path(names[0])), QStringLiteral("old"));
        // Only the filler and the two kept files remain, so no temporary file was left behind.
        QCOMPARE(disk.names(), (QStringList{"filler", "keep.png", "keep.svg"}));
    }

    // Without a symbol the menu offers nothing.
    void qrMenuNeedsASymbol()
    {
        bool shown = false;
        whenMenuShows(this, [&shown](QMenu *menu) {
            shown = true;
            // With no symbol the menu still has its three items, all disabled.
            QCOMPARE(menu->actions().size(), 3);
            for (QAction *action : menu->actions())
                QVERIFY(!action->isEnabled());
        });
        emit get("QRCanvas")->customContextMenuRequested(QPoint(5, 5));
        // Checked at once, so the emit must have shown and closed the menu before returning.
        QVERIFY(shown);
    }

    // At a device pixel ratio of 2 a module is 4 by 4 device pixels, pure
    // black or white, never blurred.
    void qrIsCrispAtDoubleResolution()
    {
        // "A" fits in the smallest symbol, 21 by 21 modules.
        get<TextField>("TFQRText")->setText(QStringLiteral("A"));
        press("PushButton10");
        auto *canvas = get<Canvas>("QRCanvas");
        QImage device(canvas->size() * 2, QImage::Format_RGB32);
        // Rendering at twice the widget size with a ratio of 2 gives two device pixels per logical
        // pixel, so a module of 2 logical pixels spans 4.
        device.setDevicePixelRatio(2);
        device.fill(Qt::white);
        canvas->render(&device);
        // 21 modules plus a 4-module margin on each side is 29 modules, times 4 device pixels,
        // giving 116.
        const int side = (21 + 8) * 4;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const QRgb p = device.pixel(x, y);
                // Any grey pixel would mean a module edge was smoothed.
                QVERIFY(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255));
            }
        // The finder pattern starts after 4 quiet modules: 16 device pixels.
        QCOMPARE(device.pixel(15, 16), qRgb(255, 255, 255));
        QCOMPARE(device.pixel(16, 16), qRgb(0, 0, 0));
        // The finder pattern is 7 modules, or 28 device pixels, so columns 16 to 43 are dark and
        // column 44 is light.
        QCOMPARE(device.pixel(16 + 27, 16), qRgb(0, 0, 0));
        QCOMPARE(device.pixel(16 + 28, 16), qRgb(255, 255, 255));
    }

    // An error that escapes a handler reaches the user; the output keeps
    // what it had and the window goes on working.
    void errorsReachTheUser()
    {
        get<QComboBox>("PopupMenu1")->setCurrentIndex(1);
        // U+1F600 has no Shift_JIS code, so encoding fails.
        get<TextField>("TextField1")->setText(QStringLiteral("😀"));
        get<TextArea>("TextArea1")->setText(QStringLiteral("kept"));
        press("PushButton1");
        // The output keeps "kept", and the single message names the character by code point.
        QCOMPARE(get<TextArea>("TextArea1")->text(), QStringLiteral("kept"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("U+1F600")), qPrintable(errors[0]));
        get<TextField>("TextField1")->setText(QStringLiteral("あ"));
        press("PushButton1");
        // The next press works: あ in Shift_JIS (82 A0) is "gqA=".
        QCOMPARE(get<TextArea>("TextArea1")->text(), QStringLiteral("gqA="));
    }

    // While a handler works the pointer is busy; the error dialog, and the
    // window afterwards, have the ordinary pointer.
    void busyCursorDuringAPress()
    {
        QList<Qt::CursorShape> seen;
        auto *area = get<TextArea>("TextArea1");
        // Records the override cursor each time the handler writes to TextArea1, which happens
        // while the handler runs.
        connect(area, &TextArea::textChanged, this, [&seen] {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            seen << (cursor ? cursor->shape() : Qt::ArrowCursor);
        });
        get<TextField>("TextField1")->setText(QStringLiteral("日本語"));
        press("PushButton1");
        // One write, made while the pointer was busy, and none left after the handler returns.
        QCOMPARE(seen, QList<Qt::CursorShape>({Qt::WaitCursor}));
        QVERIFY(!QGuiApplication::overrideCursor());

        bool busyWhileTold = true;
        // Records whether a busy cursor was still set at the moment the error is reported.
        window->setErrorReporter([&busyWhileTold](const QString &) {
            busyWhileTold = QGuiApplication::overrideCursor() != nullptr;
        });
        // An unclosed parenthesis makes the regex handler report an error.
        get<TextField>("TextField2")->setText(QStringLiteral("("));
        press("PushButton3");
        QVERIFY(!busyWhileTold);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void errorsShowAWarningByDefault()
    {
        // A window of its own, without the collecting reporter, so errors go to the default
        // reporter.
        Window1 w(new QMenuBar);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.findChild<QComboBox *>(QStringLiteral("PopupMenu1"))->setCurrentIndex(1);
        // 한 is a Hangul syllable with no Shift_JIS code.
        w.findChild<TextField *>(QStringLiteral("TextField1"))->setText(QStringLiteral("한"));
        QString shown;
        // The box is modal, so this timer runs inside its event loop. It reads the box's text and
        // icon, then accepts it so that click() can return.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            shown = box->text();
            QCOMPARE(box->icon(), QMessageBox::Warning);
            box->accept();
        });
        w.findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();
        // The message names the character by code point, and the window stays open afterwards.
        QVERIFY2(shown.contains(QStringLiteral("U+D55C")), qPrintable(shown));
        QVERIFY(w.isVisible());
    }
};

// Makes the test executable. QTEST_MAIN creates the application object that widgets, the clipboard
// and the style factory need, then runs the slots in order.
QTEST_MAIN(TestWindow1)
#include "tst_window1.moc"
