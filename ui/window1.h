#pragma once

#include "charset/charset.h"
#include "password/password.h"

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

// The program's one window: six tool pages on a tab panel, 800 by 600.
class Window1 : public QMainWindow
{
    Q_OBJECT
public:
    using ErrorReporter = std::function<void(const QString &message)>;
    // Asks where to save; an empty answer means the user changed their mind.
    using FileChooser = std::function<QString(const QString &title, const QString &suggested, const QString &filter)>;

    // The text size fitted for a given set of fonts, captions and screen
    // (named by a key), kept from one start to the next. With a size to
    // recall, the window opens at it without measuring a caption, and checks
    // it once it has painted; either way, what the fit finds is remembered.
    struct TextSizeMemo
    {
        std::function<std::optional<int>(const QString &key)> recall;
        std::function<void(const QString &key, int pixels)> remember;
    };

    // `menuBar` becomes the window's menu bar; it may be null.
    explicit Window1(QMenuBar *menuBar = nullptr, QWidget *parent = nullptr, TextSizeMemo memo = {});
    ~Window1() override;

    // Where the message of an error that escaped a handler goes. By default
    // a warning dialog shows it.
    void setErrorReporter(ErrorReporter reporter);
    // How a save asks for its file. By default the desktop's save dialog,
    // which asks before it replaces a file.
    void setFileChooser(FileChooser chooser);

    static QString EncodeBase32(const QByteArray &data);

    // Handlers, each bound to its control's event while the window is built.
    void PushButton1_Action(QPushButton *control);
    void PushButton2_Action(QPushButton *control);
    void PushButton3_Action(QPushButton *control);
    void PushButton4_Action(QPushButton *control);
    void Slider1_ValueChanged(QSlider *control);
    void PushButton5_Action(QPushButton *control);
    void PushButton6_Action(QPushButton *control);
    void PushButton7_Action(QPushButton *control);
    void PushButton8_Action(QPushButton *control);
    void PushButton9_Action(QPushButton *control);
    void PushButton10_Action(QPushButton *control);
    void Event_Open();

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
    // Accessible names for the controls, from their labels where they have one.
    void nameControls();
    void fitTextSize();
    // The largest text size at which every caption fits its control.
    int fittedTextSize() const;
    void setTextSize(int pixels);
    QString textSizeKey() const;
    void checkTextSize();

    template <typename Control, typename Signal>
    void bind(Control *control, Signal signal, void (Window1::*handler)(Control *));
    // Runs a handler, or, while one is running (waiting for `date` with the
    // window answering), once that one and those before it have ended.
    void runHandler(std::function<void()> handler);
    void reportError(const QString &message);

    // The QR canvas's menu: copy the symbol, save it as PNG or as SVG.
    void showQRCodeMenu(const QPoint &position);
    void saveQRCode(bool svg);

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
    TextSizeMemo m_textSizeMemo;
    QString m_textSizeKey;
    std::optional<int> m_textSizeToCheck; // the size recalled, until checked
    TabPanel *TabPanel1 = nullptr;
    QLabel *Label1 = nullptr;
    TextField *TextField1 = nullptr;
    TextArea *TextArea1 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *PopupMenu1 = nullptr;
    QPushButton *PushButton1 = nullptr;
    QPushButton *PushButton2 = nullptr;
    QPushButton *PushButton3 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    TextField *TextField2 = nullptr;
    TextArea *TextArea2 = nullptr;
    QLabel *Label5 = nullptr;
    TextArea *TextArea3 = nullptr;
    QLabel *StaticText1 = nullptr;
    QCheckBox *CheckBoxUPPER = nullptr;
    QCheckBox *CheckBoxLOWER = nullptr;
    QCheckBox *CheckBoxNUMBRE = nullptr;
    QCheckBox *CheckBoxEXCEPT = nullptr;
    QPushButton *PushButton4 = nullptr;
    QCheckBox *CheckBoxKIGOU = nullptr;
    QSlider *Slider1 = nullptr;
    TextArea *TextArea4 = nullptr;
    QLabel *Label6 = nullptr;
    TextField *TextField3 = nullptr;
    TextField *TextField4 = nullptr;
    QPushButton *PushButton5 = nullptr;
    QPushButton *PushButton6 = nullptr;
    QPushButton *PushButton7 = nullptr;
    QPushButton *PushButton8 = nullptr;
    TextField *TFUNIXTIME = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    TextField *TFSQLDATETIME = nullptr;
    QPushButton *PushButton9 = nullptr;
    TextField *TFQRText = nullptr;
    QLabel *Label9 = nullptr;
    QPushButton *PushButton10 = nullptr;
    Canvas *QRCanvas = nullptr;
};
