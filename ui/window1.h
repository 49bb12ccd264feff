#pragma once

#include "charset/charset.h"
#include "password/password.h"
#include "qrcodemenu.h"
#include "textsizefit.h"

#include <QMainWindow>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QSlider;
class Canvas;
class TabPanel;
class TextArea;
class TextField;

// The program's one window: six tool pages on a tab panel, 800 by 600. It
// holds the controls, under the names the layout gives them, and the
// handlers that join them to the tools: each reads its controls, calls one
// tool and writes one control. How the window is laid out and fitted to
// the screen is here too; the controls' text size is TextSizeFit's, the QR
// canvas's menu and saving are qrcodemenu.h's.
class Window1 : public QMainWindow
{
    Q_OBJECT
public:
    using ErrorReporter = std::function<void(const QString &message)>;
    // Asks where to save; an empty answer means the user changed their mind.
    using FileChooser = ::FileChooser;

    // The text size fitted for a given set of fonts, captions and screen
    // (named by a key), kept from one start to the next. With a size to
    // recall, the window opens at it without measuring a caption, and checks
    // it once it has painted; either way, what the fit finds is remembered.
    using TextSizeMemo = TextSizeFit::Memo;
    // The password's face chosen for a given set of installed fonts (named
    // by a key), kept from one start to the next in the same way: with one
    // to recall, the window takes it and searches no face.
    using PasswordFaceMemo = TextSizeFit::Memo;

    // `menuBar` becomes the window's menu bar; it may be null.
    explicit Window1(QMenuBar *menuBar = nullptr, QWidget *parent = nullptr, TextSizeMemo memo = {},
                     PasswordFaceMemo faceMemo = {});
    ~Window1() override;

    // Where the message of an error that escaped a handler goes. By default
    // a warning dialog shows it.
    void setErrorReporter(ErrorReporter reporter);
    // How a save asks for its file. By default the desktop's save dialog,
    // which asks before it replaces a file.
    void setFileChooser(FileChooser chooser);

    // The bytes in Base32 (the tool's EncodeBase32), as the Base32 handler
    // encodes them; uses nothing of the window.
    static QString EncodeBase32(const QByteArray &data);

    // Handlers, each bound to its control's event while the window is built.
    // Each says its control's caption, then what it reads → what it writes.
    void PushButton1_Action(QPushButton *control);   // ↓BASE64エンコード: TextField1 → TextArea1
    void PushButton2_Action(QPushButton *control);   // ↑BASE64デコード: TextArea1 → TextField1
    void PushButton3_Action(QPushButton *control);   // マッチ: TextField2 (the pattern), TextArea2 → TextArea3
    void PushButton4_Action(QPushButton *control);   // 生成: the check boxes, Slider1 → TextArea4
    void Slider1_ValueChanged(QSlider *control);     // the password length: Slider1 → StaticText1
    void PushButton5_Action(QPushButton *control);   // BASE32エンコード: TextField3 → TextField4
    void PushButton6_Action(QPushButton *control);   // 生成してクリップボードへコピー: as PushButton4, and the clipboard
    void PushButton7_Action(QPushButton *control);   // ↓URIエンコード: TextField1 → TextArea1
    void PushButton8_Action(QPushButton *control);   // ↑URIデコード: TextArea1 → TextField1
    void PushButton9_Action(QPushButton *control);   // 変換: TFUNIXTIME → TFSQLDATETIME, through date
    void PushButton10_Action(QPushButton *control);  // 作成: TFQRText → QRCanvas
    void Event_Open();                               // the window opens: the password generator's state

signals:
    // The work of the moment is over: a handler has run to its end (or to
    // its error), or the user has replaced much of a text by editing it.
    void workDone();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Layout(QMenuBar *menuBar);
    void fitToScreen();
    void CreateControls();
    void choosePasswordFace();
    // Accessible names for the controls, from their labels where they have one.
    void nameControls();

    template <typename Control, typename Signal>
    void bind(Control *control, Signal signal, void (Window1::*handler)(Control *));
    // Runs a handler, or, while one is running (waiting for `date` with the
    // window answering), once that one and those before it have ended.
    void runHandler(std::function<void()> handler);
    void reportError(const QString &message);

    benri::CharsetChoice charsetChoice() const;
    benri::PasswordOptions passwordOptions() const;
    QString generatePassword();

    // The password generator's random source, made when the window opens.
    std::unique_ptr<benri::RandomSource> r;
    ErrorReporter m_reportError;
    std::deque<std::function<void()>> m_handlers; // waiting to run, the first next
    bool m_handlerRunning = false;
    FileChooser m_chooseFile;
    QString m_qrText; // the text of the symbol the canvas shows

    QWidget *m_content = nullptr;
    QScrollArea *m_scroller = nullptr;
    bool m_watchingScreen = false;
    QMargins m_fittedFrame; // the frame the last fit made room for
    TextSizeMemo m_textSizeMemo; // until the controls exist to be fitted
    PasswordFaceMemo m_passwordFaceMemo;
    std::optional<TextSizeFit> m_textSize;

    // The controls, in the order they are made, each with its page and role.
    TabPanel *TabPanel1 = nullptr;             // the six pages
    QLabel *Label1 = nullptr;                  // BASE64/URI: "エンコードしたい文字列", TextField1's label
    TextField *TextField1 = nullptr;           // BASE64/URI: the text to encode, or the decoded text
    TextArea *TextArea1 = nullptr;             // BASE64/URI: the encoded text, or the text to decode
    QLabel *Label2 = nullptr;                  // BASE64/URI: "文字列", TextArea1's label
    QComboBox *PopupMenu1 = nullptr;           // BASE64/URI: the character set, UTF8 or ShiftJIS (BASE32's too)
    QPushButton *PushButton1 = nullptr;        // BASE64/URI: "↓BASE64エンコード"
    QPushButton *PushButton2 = nullptr;        // BASE64/URI: "↑BASE64デコード"
    QPushButton *PushButton3 = nullptr;        // 正規表現: "マッチ"
    QLabel *Label3 = nullptr;                  // 正規表現: "マッチしたい文字列", TextArea2's label
    QLabel *Label4 = nullptr;                  // 正規表現: "正規表現", TextField2's label
    TextField *TextField2 = nullptr;           // 正規表現: the pattern
    TextArea *TextArea2 = nullptr;             // 正規表現: the text searched
    QLabel *Label5 = nullptr;                  // 正規表現: "結果", TextArea3's label
    TextArea *TextArea3 = nullptr;             // 正規表現: the first match, or "NOT MATCH"
    QLabel *StaticText1 = nullptr;             // パスワード生成: "文字列の長さ 63文字", the length
    QCheckBox *CheckBoxUPPER = nullptr;        // パスワード生成: "アルファベット大文字(A-Z)"
    QCheckBox *CheckBoxLOWER = nullptr;        // パスワード生成: "アルファベット小文字(a-z)"
    QCheckBox *CheckBoxNUMBRE = nullptr;       // パスワード生成: "数字(0-9)"
    QCheckBox *CheckBoxEXCEPT = nullptr;       // パスワード生成: "紛らわしい文字除外(0とO、1とl)"
    QPushButton *PushButton4 = nullptr;        // パスワード生成: "生成", the window's default button
    QCheckBox *CheckBoxKIGOU = nullptr;        // パスワード生成: "記号"
    QSlider *Slider1 = nullptr;                // パスワード生成: the length, 8 to 256
    TextArea *TextArea4 = nullptr;             // パスワード生成: the password, read-only
    QLabel *Label6 = nullptr;                  // BASE32: "エンコードしたい文字列", TextField3's label
    TextField *TextField3 = nullptr;           // BASE32: the text to encode
    TextField *TextField4 = nullptr;           // BASE32: its Base32
    QPushButton *PushButton5 = nullptr;        // BASE32: "BASE32エンコード"
    QPushButton *PushButton6 = nullptr;        // パスワード生成: "生成してクリップボードへコピー"
    QPushButton *PushButton7 = nullptr;        // BASE64/URI: "↓URIエンコード"
    QPushButton *PushButton8 = nullptr;        // BASE64/URI: "↑URIデコード"
    TextField *TFUNIXTIME = nullptr;           // 時刻変換: the text with a Unix time
    QLabel *Label7 = nullptr;                  // 時刻変換: "UNIX TIME", TFUNIXTIME's label
    QLabel *Label8 = nullptr;                  // 時刻変換: "SQL DATE TIME", TFSQLDATETIME's label
    TextField *TFSQLDATETIME = nullptr;        // 時刻変換: what date prints for it
    QPushButton *PushButton9 = nullptr;        // 時刻変換: "変換"
    TextField *TFQRText = nullptr;             // QRコード: the text of the symbol
    QLabel *Label9 = nullptr;                  // QRコード: "文字列", TFQRText's label
    QPushButton *PushButton10 = nullptr;       // QRコード: "作成"
    Canvas *QRCanvas = nullptr;                // QRコード: the symbol, or why there is none
};
