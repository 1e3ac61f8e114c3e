#pragma once
#include "firmware/FwSerialUpload.h"

#include <QDialog>
#include <QTimer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TLogPaneWidget;

// The serial firmware upgrade window (modal): port, image, "Start Update", its own
// log pane, a status pane and a percentage pane. The upload itself, with its own
// serial channel, is TFwSerialUpload.
class TFrmFwUp : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFwUp(QWidget* parent = nullptr);
    ~TFrmFwUp() override;

    void SetStatus(TeStatus AeStatus);
    void SetStatus(const QString& AsText);
    void AddLog(const QString& AsText);

    TFwSerialUpload& Upload() { return FUpload; }
    TeStatus FeStatus() const { return FUpload.Status(); }

    // Choosing the image (the ellipsis button after the file dialog): reads it once.
    void ChooseImage(const QString& fileName);
    void cxButtonFwUpClick();

    QComboBox* cxComboBoxComNo;
    QLabel* cxLabelComNo;
    QLineEdit* cxButtonEditFile;
    QToolButton* cxButtonEditFileEllipsis;
    QLabel* cxLabel1;
    QPushButton* cxButtonFwUp;
    TLogPaneWidget* cxRichEditLog;
    QLabel* RzStatusPane1;
    QLabel* RzProgressStatus1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetCaptions();
    void cxButtonEditFilePropertiesButtonClick();
    QString StatusText(TeStatus s) const;

    TFwSerialUpload FUpload;
    QString FLoadedPath;
};

// What both upgrade buttons do first: the main port is closed and the traffic lines
// stay out of the log; they come back when the guard ends, however that happens.
class TUpgradeGuard {
public:
    TUpgradeGuard(const TCommCtrl& mainComm, const std::function<void()>& closeMainPort);
    ~TUpgradeGuard();
    TUpgradeGuard(const TUpgradeGuard&) = delete;
    TUpgradeGuard& operator=(const TUpgradeGuard&) = delete;
};

// The main window's serial upgrade button: under a TUpgradeGuard, the window modally.
void RunSerialFirmwareUpgrade(QWidget* parent, const TCommCtrl& mainComm, const std::function<void()>& closeMainPort);
