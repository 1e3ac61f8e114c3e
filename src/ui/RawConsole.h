#pragma once
#include <QWidget>

class QFrame;
class QPlainTextEdit;
class QPushButton;

// The raw frame console under the log view: a box for hex text and the toolbar
// RzToolbar4 with "发送" (send as typed), "校验并发送" (append the CRC and send), the
// help button and "清空". The buttons keep to the right edge: RzSpacer3 takes the
// room the buttons and the two small spacers leave.
class TRawConsole : public QWidget {
    Q_OBJECT
public:
    explicit TRawConsole(QWidget* parent = nullptr);

    QPlainTextEdit* cxRichEditSend;
    QFrame* RzToolbar4;
    QWidget* RzSpacer3;
    QPushButton* cxButtonSendHex;
    QWidget* RzSpacer4;
    QPushButton* cxButtonSendAddCRC;
    QWidget* RzSpacer5;
    QPushButton* cxButton5; // "清空"
    QPushButton* cxButton1; // help

    // The help text cxButton1 writes to the log.
    static QString HelpText();
    // True when every character is a hex digit.
    static bool MyCheck(const QString& str);
    // Width of RzSpacer3 for a toolbar `toolbarWidth` wide: what the buttons, the two
    // small spacers and a margin of 25 leave; 5 when nothing is left.
    static int Spacer3Width(int toolbarWidth, int buttonsWidth, int helpWidth, int spacerWidth);

    // Runs the resize rule now (also after the captions changed).
    void RzToolbar4Resize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
