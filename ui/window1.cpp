#include "window1.h"

#include "accessibility.h"
#include "base32/base32.h"
#include "canvas.h"
#include "codec/codec.h"
#include "fixedwindows.h"
#include "qrcode/qrcode.h"
#include "qrcodemenu.h"
#include "readablefont.h"
#include "regex/regex.h"
#include "tabpanel.h"
#include "textarea.h"
#include "textfield.h"
#include "toolerror.h"
#include "unixtime/unixtime.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QWindow>
#include <map>
#include <new>

using namespace benri;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The size a password face's key is taken at, whatever size the text has.
constexpr int kFaceKeyPixels = 48;

// Stands in for the rounded Japanese face where it is not installed.
//
// Drawn without hinting. MotoyaLMaru, the rounded face a Linux desktop has,
// carries no hints of its own, so FreeType would hint it with its
// auto-hinter, which measures a face's kanji strokes on some thirty sample
// kanji before it draws the first one: that reads 64 KiB pieces from all
// over the font file (another 1 MiB of its 2.8 MB stays mapped for the life
// of the program, and a cold start waits for each read), to move horizontal
// strokes by less than a pixel. Widths do not change, since text is laid
// out at the face's own advances either way; high-resolution screens draw
// every face so already.
QFont roundedFont()
{
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("ヒラギノ丸ゴ Pro W4"), QStringLiteral("Hiragino Maru Gothic ProN"),
                      QStringLiteral("MotoyaLMaru"), QStringLiteral("Noto Sans CJK JP")});
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QLabel *makeLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    return label;
}

TextField *makeTextField()
{
    return new TextField; // any length, and quick with it
}

TextArea *makeTextArea()
{
    return new TextArea; // exact, and quick with any size
}

QPushButton *makeButton(const QString &caption)
{
    auto *button = new QPushButton(caption);
    button->setAutoDefault(false);
    return button;
}

// A check box that answers a click anywhere in its rectangle, not only on
// its mark and caption.
class CheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

QCheckBox *makeCheckBox(const QString &caption, bool on)
{
    auto *box = new CheckBox(caption);
    box->setChecked(on);
    return box;
}

} // namespace

Window1::Window1(QMenuBar *menuBar, QWidget *parent, TextSizeMemo memo, PasswordFaceMemo faceMemo)
    : QMainWindow(parent)
    , m_reportError([this](const QString &message) {
        QMessageBox::warning(this, windowTitle(), message);
    })
    , m_chooseFile([this](const QString &title, const QString &suggested, const QString &filter) {
        return QFileDialog::getSaveFileName(this, title, suggested, filter);
    })
    , m_textSizeMemo(std::move(memo))
    , m_passwordFaceMemo(std::move(faceMemo))
{
    FixedWindows::Install();
    Layout(menuBar);
    CreateControls();
    Event_Open();
}

Window1::~Window1() = default;

void Window1::setErrorReporter(ErrorReporter reporter)
{
    m_reportError = std::move(reporter);
}

void Window1::setFileChooser(FileChooser chooser)
{
    m_chooseFile = std::move(chooser);
}

void Window1::Layout(QMenuBar *menuBar)
{
    setObjectName(QStringLiteral("Window1"));
    setWindowTitle(QStringLiteral("もふりんの便利ツール"));
    // Close and minimise only: no maximise or full-screen button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    if (menuBar)
        setMenuBar(menuBar);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("ContentArea"));
    m_content->setFixedSize(kWidth, kHeight);
    // The content scrolls only on a screen too small for it; where it fits,
    // the scroller is exactly its size and shows nothing of its own. Where
    // the desktop makes the window larger than its own size (maximised,
    // full screen, tiled), the content stands in the middle.
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName(QStringLiteral("ContentScroller"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(false);
    m_scroller->setAlignment(Qt::AlignCenter);
    m_scroller->setWidget(m_content);
    // The scroller takes no focus of its own: Tab goes from a page's last
    // control straight to the page tabs.
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->viewport()->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(m_scroller);
    fitToScreen();
}

// The window's size is fixed: the content and the menu bar, or as much of
// them as the screen's free area holds.
void Window1::fitToScreen()
{
    // The menu bar's height as the window lays it out, which some styles
    // make taller than the bar's own preferred height.
    int menuHeight = 0;
    if (const QWidget *menu = menuWidget())
        menuHeight = std::max(menu->sizeHint().height(), menu->heightForWidth(kWidth));
    // A title bar of the window's own (on Wayland, where the compositor
    // draws none) lies in its contents margins.
    const QMargins own = contentsMargins();
    const QSize natural(kWidth + own.left() + own.right(), kHeight + menuHeight + own.top() + own.bottom());
    QSize size = natural;
    if (const QScreen *screen = this->screen()) {
        QSize room = screen->availableGeometry().size();
        // The title bar and borders the window manager draws around the
        // window take their share, once the window has them.
        m_fittedFrame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        room -= QSize(m_fittedFrame.left() + m_fittedFrame.right(), m_fittedFrame.top() + m_fittedFrame.bottom());
        // A Wayland compositor tells a window where its panels are and how
        // tall the title bar it draws is only where it recommends bounds
        // (and the toolkit binds a protocol version that carries them); the
        // output's size is all the toolkit knows otherwise.
        if (const QSize bounds = FixedWindows::Bounds(this); bounds.isValid())
            room = bounds;
        // A scroll bar along one side takes room across the other: make it,
        // where the screen has it, so that one scroll bar is enough.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroller);
        if (natural.height() > room.height())
            size.rwidth() += bar;
        if (natural.width() > room.width())
            size.rheight() += bar;
        size = size.boundedTo(room);
    }
    FixedWindows::SetSize(this, size);
}

bool Window1::event(QEvent *event)
{
    if (event->type() == QEvent::ContentsRectChange || event->type() == FixedWindows::BoundsChange())
        fitToScreen();
    if (event->type() == QEvent::Show && windowHandle() && !m_watchingScreen) {
        m_watchingScreen = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen *screen) {
            fitToScreen();
            connect(screen, &QScreen::availableGeometryChanged, this, &Window1::fitToScreen, Qt::UniqueConnection);
        });
        if (QScreen *screen = windowHandle()->screen())
            connect(screen, &QScreen::availableGeometryChanged, this, &Window1::fitToScreen, Qt::UniqueConnection);
        fitToScreen();
        windowHandle()->installEventFilter(this);
    }
    return QMainWindow::event(event);
}

bool Window1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        // The first time the window is exposed it paints; a recalled text
        // size is checked just after, so that the check never holds up that
        // paint.
        if (m_textSize && m_textSize->Recalled())
            QTimer::singleShot(0, this, [this] { m_textSize->Check(); });
        // By then the desktop has given the window its frame: fitted again
        // with it, where it takes room the fit did not know of.
        if (windowHandle()->frameMargins() != m_fittedFrame)
            QTimer::singleShot(0, this, &Window1::fitToScreen);
    }
    return QMainWindow::eventFilter(watched, event);
}

template <typename Control, typename Signal>
void Window1::bind(Control *control, Signal signal, void (Window1::*handler)(Control *))
{
    connect(control, signal, this, [this, control, handler] { runHandler([this, control, handler] { (this->*handler)(control); }); });
}

void Window1::CreateControls()
{
    TabPanel1 = new TabPanel(m_content);
    TabPanel1->setObjectName(QStringLiteral("TabPanel1"));
    TabPanel1->setGeometry(20, 14, 760, 566);
    TabPanel1->AddPages({QStringLiteral("パスワード生成"), QStringLiteral("BASE64/URI"), QStringLiteral("BASE32"),
                         QStringLiteral("正規表現"), QStringLiteral("時刻変換"), QStringLiteral("QRコード")});

    const QFont pageOneFont = roundedFont();
    // Focus places per page, applied once every control exists.
    std::map<int, std::map<int, QWidget *>> focusOrder;

    // Names the control, puts it on its page (1-based) at its window
    // position, and records its focus place.
    auto place = [&](auto *control, const char *name, int page, int tab, int x, int y, int w, int h) {
        control->setObjectName(QString::fromLatin1(name));
        TabPanel1->AddControl(control, page - 1, QRect(x, y, w, h));
        if (page == 1 && !qobject_cast<QSlider *>(control))
            control->setFont(pageOneFont);
        focusOrder[page][tab] = control;
        return control;
    };

    Label1 = place(makeLabel(QStringLiteral("エンコードしたい文字列")), "Label1", 2, 0, 33, 49, 142, 20);
    TextField1 = place(makeTextField(), "TextField1", 2, 1, 33, 81, 734, 22);
    TextArea1 = place(makeTextArea(), "TextArea1", 2, 2, 33, 190, 734, 371);
    Label2 = place(makeLabel(QStringLiteral("文字列")), "Label2", 2, 3, 33, 158, 142, 20);
    PopupMenu1 = new QComboBox;
    PopupMenu1->addItems({QStringLiteral("UTF8"), QStringLiteral("ShiftJIS")});
    PopupMenu1->setCurrentIndex(0);
    place(PopupMenu1, "PopupMenu1", 2, 4, 33, 115, 100, 20);
    PushButton1 = place(makeButton(QStringLiteral("↓BASE64エンコード")), "PushButton1", 2, 5, 491, 113, 136, 22);
    bind(PushButton1, &QPushButton::clicked, &Window1::PushButton1_Action);
    PushButton2 = place(makeButton(QStringLiteral("↑BASE64デコード")), "PushButton2", 2, 6, 639, 113, 128, 22);
    bind(PushButton2, &QPushButton::clicked, &Window1::PushButton2_Action);
    PushButton3 = place(makeButton(QStringLiteral("マッチ")), "PushButton3", 4, 0, 635, 117, 132, 22);
    bind(PushButton3, &QPushButton::clicked, &Window1::PushButton3_Action);
    Label3 = place(makeLabel(QStringLiteral("マッチしたい文字列")), "Label3", 4, 1, 33, 118, 142, 20);
    Label4 = place(makeLabel(QStringLiteral("正規表現")), "Label4", 4, 2, 33, 51, 142, 20);
    TextField2 = place(makeTextField(), "TextField2", 4, 3, 33, 83, 734, 22);
    TextArea2 = place(makeTextArea(), "TextArea2", 4, 4, 33, 150, 734, 209);
    Label5 = place(makeLabel(QStringLiteral("結果")), "Label5", 4, 5, 33, 371, 142, 20);
    TextArea3 = place(makeTextArea(), "TextArea3", 4, 6, 33, 403, 734, 160);
    // Tells the length the next press makes, from the start.
    StaticText1 = place(makeLabel(LengthLabelText(kFirstPasswordLength)), "StaticText1", 1, 0, 44, 60, 157, 20);
    CheckBoxUPPER = place(makeCheckBox(QStringLiteral("アルファベット大文字(A-Z)"), true), "CheckBoxUPPER", 1, 2,
                          62, 103, 193, 20);
    CheckBoxLOWER = place(makeCheckBox(QStringLiteral("アルファベット小文字(a-z)"), true), "CheckBoxLOWER", 1, 3,
                          62, 135, 193, 20);
    CheckBoxNUMBRE = place(makeCheckBox(QStringLiteral("数字(0-9)"), true), "CheckBoxNUMBRE", 1, 4, 62, 167, 193, 20);
    CheckBoxEXCEPT = place(makeCheckBox(QStringLiteral("紛らわしい文字除外(0とO、1とl)"), false), "CheckBoxEXCEPT",
                           1, 5, 286, 135, 229, 20);
    PushButton4 = place(makeButton(QStringLiteral("生成")), "PushButton4", 1, 7, 552, 167, 208, 20);
    PushButton4->setDefault(true);
    bind(PushButton4, &QPushButton::clicked, &Window1::PushButton4_Action);
    CheckBoxKIGOU = place(makeCheckBox(QStringLiteral("記号"), false), "CheckBoxKIGOU", 1, 8, 286, 103, 229, 20);
    Slider1 = new QSlider(Qt::Horizontal);
    Slider1->setRange(kShortestPassword, kLongestPassword);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(20);
    Slider1->setTracking(true);
    Slider1->setTickPosition(QSlider::NoTicks);
    Slider1->setValue(kFirstPasswordLength);
    place(Slider1, "Slider1", 1, 9, 213, 64, 547, 16);
    bind(Slider1, &QSlider::valueChanged, &Window1::Slider1_ValueChanged);
    TextArea4 = place(makeTextArea(), "TextArea4", 1, 10, 44, 199, 716, 365);
    // Read-only, but the caret moves and selects, so the password can be
    // copied by keyboard.
    TextArea4->setReadOnly(true);
    // The password's face is chosen for how its characters read, and a
    // monospace face brings hints of its own: hinted as the desktop hints
    // text, unlike the rounded captions around it.
    QFont passwordBase = TextArea4->font();
    passwordBase.setHintingPreference(QFont::PreferDefaultHinting);
    TextArea4->setFont(passwordBase);
    Label6 = place(makeLabel(QStringLiteral("エンコードしたい文字列")), "Label6", 3, 0, 40, 52, 241, 20);
    TextField3 = place(makeTextField(), "TextField3", 3, 1, 40, 84, 720, 22);
    TextField4 = place(makeTextField(), "TextField4", 3, 2, 40, 150, 720, 22);
    PushButton5 = place(makeButton(QStringLiteral("BASE32エンコード")), "PushButton5", 3, 3, 604, 118, 156, 20);
    bind(PushButton5, &QPushButton::clicked, &Window1::PushButton5_Action);
    PushButton6 = place(makeButton(QStringLiteral("生成してクリップボードへコピー")), "PushButton6", 1, 11, 552, 135,
                        208, 20);
    bind(PushButton6, &QPushButton::clicked, &Window1::PushButton6_Action);
    PushButton7 = place(makeButton(QStringLiteral("↓URIエンコード")), "PushButton7", 2, 7, 203, 113, 136, 22);
    bind(PushButton7, &QPushButton::clicked, &Window1::PushButton7_Action);
    PushButton8 = place(makeButton(QStringLiteral("↑URIデコード")), "PushButton8", 2, 8, 351, 113, 128, 22);
    bind(PushButton8, &QPushButton::clicked, &Window1::PushButton8_Action);
    TFUNIXTIME = place(makeTextField(), "TFUNIXTIME", 5, 0, 186, 67, 391, 22);
    Label7 = place(makeLabel(QStringLiteral("UNIX TIME")), "Label7", 5, 1, 40, 67, 134, 20);
    Label8 = place(makeLabel(QStringLiteral("SQL DATE TIME")), "Label8", 5, 2, 40, 134, 134, 20);
    TFSQLDATETIME = place(makeTextField(), "TFSQLDATETIME", 5, 3, 186, 132, 391, 22);
    PushButton9 = place(makeButton(QStringLiteral("変換")), "PushButton9", 5, 4, 606, 69, 154, 20);
    bind(PushButton9, &QPushButton::clicked, &Window1::PushButton9_Action);
    TFQRText = place(makeTextField(), "TFQRText", 6, 0, 104, 50, 571, 22);
    Label9 = place(makeLabel(QStringLiteral("文字列")), "Label9", 6, 1, 32, 52, 48, 20);
    PushButton10 = place(makeButton(QStringLiteral("作成")), "PushButton10", 6, 2, 687, 52, 80, 20);
    bind(PushButton10, &QPushButton::clicked, &Window1::PushButton10_Action);
    QRCanvas = place(new Canvas, "QRCanvas", 6, 3, 137, 84, 526, 476);
    QRCanvas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(QRCanvas, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        ShowQRCodeMenu(QRCanvas, position, [this](bool svg) {
            runHandler([this, svg] { SaveQRCode(*QRCanvas, m_qrText, svg, m_chooseFile); });
        });
    });

    nameControls();
    m_textSize.emplace(TabPanel1, std::move(m_textSizeMemo));
    m_textSize->Fit();
    choosePasswordFace();
    // A large edit leaves much memory free, to be given back a moment later;
    // a paste that failed slowly says why, as a handler's error does.
    for (TextField *field : findChildren<TextField *>()) {
        connect(field, &TextField::largeEdit, this, &Window1::workDone);
        connect(field, &TextField::pasteFailed, this, &Window1::reportError);
    }
    for (TextArea *area : findChildren<TextArea *>()) {
        connect(area, &TextArea::largeEdit, this, &Window1::workDone);
        connect(area, &TextArea::pasteFailed, this, &Window1::reportError);
    }

    for (const auto &[page, controls] : focusOrder) {
        QWidget *previous = nullptr;
        for (const auto &[tab, control] : controls) {
            if (control->focusPolicy() == Qt::NoFocus)
                continue;
            if (previous)
                QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
    TabPanel1->setCurrentIndex(0);

    // Ctrl+PageDown and Ctrl+PageUp turn the pages from any control.
    auto turnPage = [this](int step) {
        const int count = TabPanel1->count();
        TabPanel1->setCurrentIndex((TabPanel1->currentIndex() + step + count) % count);
    };
    auto *next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    connect(next, &QShortcut::activated, this, [turnPage] { turnPage(1); });
    auto *previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    connect(previous, &QShortcut::activated, this, [turnPage] { turnPage(-1); });
}

// The password in a monospace face where 0 and O, 1, l and I look unlike,
// at the size the text was fitted to. Either way the face is set once the
// window is up, so that its loading costs the window's opening nothing (the
// area is empty until the first press anyway): the face found at an earlier
// start on the same installed fonts as it is, otherwise the one the search
// finds, which loads and draws every fixed-pitch face; its answer is kept.
void Window1::choosePasswordFace()
{
    const QStringList families = QFontDatabase::families();
    // The search draws at a size of its own, so the key leaves the size out.
    QFont unsized = TextArea4->font();
    unsized.setPixelSize(kFaceKeyPixels);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(unsized.toString().toUtf8());
    for (const QString &family : families) {
        hash.addData(QByteArrayView("\n", 1));
        hash.addData(family.toUtf8());
    }
    const QString key = QString::fromLatin1(hash.result().toHex());
    // Kept as the family's place in the list, counted from 1; one past the
    // last where no face qualifies.
    if (m_passwordFaceMemo.recall) {
        if (const std::optional<int> known = m_passwordFaceMemo.recall(key); known && *known >= 1 && *known <= families.size() + 1) {
            const QString family = *known <= families.size() ? families[*known - 1] : QString();
            QTimer::singleShot(0, this, [this, family] { TextArea4->setFont(PasswordFont(TextArea4->font(), family)); });
            return;
        }
    }
    QTimer::singleShot(0, this, [this, families, key] {
        const qsizetype chosen = ReadablePasswordFamily(TextArea4->font(), families);
        TextArea4->setFont(PasswordFont(TextArea4->font(), chosen < 0 ? QString() : families[chosen]));
        if (m_passwordFaceMemo.remember)
            m_passwordFaceMemo.remember(key, int(chosen < 0 ? families.size() + 1 : chosen + 1));
    });
}

void Window1::nameControls()
{
    // Screen readers name a control after the label that describes it...
    const std::pair<QLabel *, QWidget *> labelled[] = {
        {Label1, TextField1}, {Label2, TextArea1},       {Label6, TextField3},
        {Label4, TextField2}, {Label3, TextArea2},       {Label5, TextArea3},
        {Label7, TFUNIXTIME}, {Label8, TFSQLDATETIME},   {Label9, TFQRText},
        {StaticText1, Slider1},
    };
    for (const auto &[label, control] : labelled)
        label->setBuddy(control);
    // ...or, where no label stands beside it, after what it holds.
    TabPanel1->setAccessibleName(QStringLiteral("便利ツール"));
    Slider1->setAccessibleName(QStringLiteral("文字列の長さ"));
    TextArea4->setAccessibleName(QStringLiteral("パスワード"));
    PopupMenu1->setAccessibleName(QStringLiteral("文字コード"));
    TellRowChanges(PopupMenu1);
    TextField4->setAccessibleName(QStringLiteral("結果"));
    QRCanvas->setAccessibleName(QStringLiteral("QRコード"));
    QRCanvas->setAccessibleDescription(QStringLiteral("QRコードはまだ作成されていません"));
}

void Window1::Event_Open()
{
    r = std::make_unique<SystemRandom>();
    CheckBoxNUMBRE->setChecked(true);
    CheckBoxUPPER->setChecked(true);
    CheckBoxLOWER->setChecked(true);
    CheckBoxKIGOU->setChecked(false);
    CheckBoxEXCEPT->setChecked(false);
}

void Window1::runHandler(std::function<void()> handler)
{
    // Handlers run one at a time, each to its end, as events come: a press
    // while one waits runs after it, as it would had the window been
    // blocked meanwhile.
    m_handlers.push_back(std::move(handler));
    if (m_handlerRunning)
        return;
    m_handlerRunning = true;
    // The one place where an error that escapes a handler ends: the program
    // goes on, the controls keep what they hold, and the user reads why.
    // While the handler works, the pointer says so.
    struct BusyCursor
    {
        BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
        ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    };
    while (!m_handlers.empty()) {
        const std::function<void()> next = std::move(m_handlers.front());
        m_handlers.pop_front();
        try {
            const BusyCursor busy;
            next();
        } catch (const ToolError &error) {
            reportError(error.message());
        } catch (const std::bad_alloc &) {
            reportError(QStringLiteral("メモリが足りないため、処理を続けられませんでした"));
        } catch (const std::exception &error) {
            reportError(QStringLiteral("予期しないエラーが発生しました [%1]").arg(QString::fromLocal8Bit(error.what())));
        } catch (...) {
            reportError(QStringLiteral("予期しないエラーが発生しました"));
        }
        emit workDone();
    }
    m_handlerRunning = false;
}

void Window1::reportError(const QString &message)
{
    if (m_reportError)
        m_reportError(message);
}

void Window1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return on a push button presses that button; on anything else
        // that leaves it, the default button, when it can be seen.
        auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
        if (focused && isAncestorOf(focused) && focused->isEnabled()) {
            focused->click();
            return;
        }
        if (PushButton4->isVisible() && PushButton4->isEnabled()) {
            PushButton4->click();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

CharsetChoice Window1::charsetChoice() const
{
    return PopupMenu1->currentIndex() == 1 ? CharsetChoice::ShiftJIS : CharsetChoice::UTF8;
}

PasswordOptions Window1::passwordOptions() const
{
    PasswordOptions options;
    options.upper = CheckBoxUPPER->isChecked();
    options.lower = CheckBoxLOWER->isChecked();
    options.numbre = CheckBoxNUMBRE->isChecked();
    options.kigou = CheckBoxKIGOU->isChecked();
    options.except = CheckBoxEXCEPT->isChecked();
    return options;
}

QString Window1::generatePassword()
{
    return GeneratePassword(passwordOptions(), Slider1->value(), *r);
}

QString Window1::EncodeBase32(const QByteArray &data)
{
    return benri::EncodeBase32(data);
}

// The four Base64/URI presses read their control's text where it is held
// and build the result a piece at a time, so that a large text is never
// held whole twice; the output control gets the result only once it is
// complete, and keeps what it holds on an error.
void Window1::PushButton1_Action(QPushButton *)
{
    TextBuffer encoded;
    Base64EncodeText(TextField1->textPieces(), charsetChoice(), [&encoded](QStringView piece) { encoded.append(piece); });
    TextArea1->setText(std::move(encoded));
}

void Window1::PushButton2_Action(QPushButton *)
{
    TextBuffer decoded;
    Base64DecodeText(TextArea1->textPieces(), charsetChoice(), [&decoded](QStringView piece) { decoded.append(piece); });
    TextField1->setText(std::move(decoded));
}

void Window1::PushButton3_Action(QPushButton *)
{
    const std::optional<QString> match = FindFirstMatch(TextField2->text(), TextArea2->text());
    TextArea3->setText(match.value_or(QStringLiteral("NOT MATCH")));
}

void Window1::PushButton4_Action(QPushButton *)
{
    TextArea4->setText(generatePassword());
    TextArea4->repaint();
}

void Window1::Slider1_ValueChanged(QSlider *control)
{
    StaticText1->setText(LengthLabelText(control->value()));
    StaticText1->repaint();
}

void Window1::PushButton5_Action(QPushButton *)
{
    TextField4->setText(EncodeBase32(TextToCharset(TextField3->text(), charsetChoice())));
}

void Window1::PushButton6_Action(QPushButton *)
{
    const QString password = generatePassword();
    auto *data = new QMimeData;
    data->setText(password);
    // Clipboard managers that honour this hint keep no history of it.
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data);
    TextArea4->setText(password);
    TextArea4->repaint();
}

void Window1::PushButton7_Action(QPushButton *)
{
    TextBuffer encoded;
    UriEncodeText(TextField1->textPieces(), charsetChoice(), [&encoded](QStringView piece) { encoded.append(piece); });
    TextArea1->setText(std::move(encoded));
}

void Window1::PushButton8_Action(QPushButton *)
{
    TextBuffer decoded;
    UriDecodeText(TextArea1->textPieces(), charsetChoice(), [&decoded](QStringView piece) { decoded.append(piece); });
    TextField1->setText(std::move(decoded));
}

void Window1::PushButton9_Action(QPushButton *)
{
    if (const std::optional<QString> result = ConvertUnixTime(TFUNIXTIME->text()))
        TFSQLDATETIME->setText(*result);
}

void Window1::PushButton10_Action(QPushButton *)
{
    const QRCodeResult result = MakeQRCode(TFQRText->text());
    QRCanvas->setBackdrop(result.picture);
    m_qrText = result.picture.isNull() ? QString() : TFQRText->text();
    // After a failure the canvas shows why, in place of the symbol.
    const QString why = result.picture.isNull() ? QRErrorMessage(result) : QString();
    QRCanvas->setMessage(why);
    QRCanvas->setToolTip(why);
    QRCanvas->setAccessibleDescription(why.isEmpty() ? QRCodeDescription(TFQRText->text()) : why);
}
