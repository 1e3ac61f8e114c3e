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

// The main window's serial upgrade button: close the main port, silence the traffic
// lines, run the window modally, and turn the traffic lines on again in any case.
void RunSerialFirmwareUpgrade(QWidget* parent, const TCommCtrl& mainComm, const std::function<void()>& closeMainPort);
