#pragma once
#include "app/ResourceStrings.h"
#include "firmware/FwUpSession.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class ISubject_FwUp;

// The network upgrade dialog: one module's MAC and IP, the local address, the
// image, and the three steps in the path bar at its foot. Non-modal; several may
// be open, one per device IP. The logic is the session's; this window mirrors it.
class TFrmDevFwUp : public QWidget, public ITranslationListener {
    Q_OBJECT
public:
    // `svr` may be null (the instance made at start-up, never shown).
    explicit TFrmDevFwUp(ISubject_FwUp* svr, QWidget* parent = nullptr);
    ~TFrmDevFwUp() override;

    TFwUpSession& Session() { return FSession; }
    void ParamInit(const QString& AsFileName, const QString& AsMac, const QString& AsDevIp, const QString& AsSvrIp,
                   int AiBindingIndex);
    void cxButtonStartUpClick();
    void cxComboBoxLoIpMouseDown();
    void TimerGlbTimer() { FSession.TimerGlbTick(); }
    // Captions of the active language (also on every language switch).
    void Retranslate();
    void TranslationChanged() override { Retranslate(); }

    // The file dialog, replaceable by tests: the chosen name, or empty.
    std::function<QString()> AskFileName;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowStepItem(int index);
    void cxButtonEditFileChange(const QString& text);

    TFwUpSession FSession;
    QLabel* cxLabelDevMac;
    QLineEdit* cxTextEditDevMac;
    QLabel* cxLabelDevIp;
    QLineEdit* cxTextEditDevIp;
    QLabel* cxLabelLoIp;
    QComboBox* cxComboBoxLoIp;
    QLabel* cxLabelFile;
    QLineEdit* cxButtonEditFile;
    QToolButton* FFileEllipsis;
    QCheckBox* cxCheckBoxNoChkMac;
    QPushButton* cxButtonStartUp;
    QLabel* cxLabelHint;
    QWidget* RzPathBar1;
    std::array<QLabel*, TFwUpSession::StepCount> FStepImages{};
    std::array<QLabel*, TFwUpSession::StepCount> FStepTexts{};
    QTimer* TimerGlb;
};
