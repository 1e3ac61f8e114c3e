/*
 * Runs the modal serial firmware upgrade dialog and the guard held around it. The dialog gathers a
 * port name and an image path and hands both to FUpload, whose signals bring status, log lines and
 * percentage back into the widgets. An image has to be held by FUpload before an upload can start,
 * so the start button reads the file first when needed. TUpgradeGuard closes the main port and
 * clears the global ShowStream flag for as long as the dialog lives.
 */
#include "FrmFwUp.h"

#include "LogPaneWidget.h"
#include "app/ResCatalogue.h"
#include "app/ResOwnCatalogue.h"
#include "app/ResourceStrings.h"
#include "app/Settings.h"
#include "log/RichEditCtrl.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

TFrmFwUp::TFrmFwUp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmFwUp"));
    setModal(true);
    resize(620, 460);

    auto* grid = new QGridLayout;
    cxLabelComNo = new QLabel(QStringLiteral("串口号："), this);
    cxLabelComNo->setObjectName(QStringLiteral("cxLabelComNo"));
    cxComboBoxComNo = new QComboBox(this);
    cxComboBoxComNo->setObjectName(QStringLiteral("cxComboBoxComNo"));
    cxComboBoxComNo->setEditable(true);
    // A press on the text part goes to the box's line edit, not to the box.
    cxComboBoxComNo->installEventFilter(this);
    cxComboBoxComNo->lineEdit()->installEventFilter(this);
    cxLabel1 = new QLabel(QStringLiteral("固件路径："), this);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cxButtonEditFile = new QLineEdit(this);
    cxButtonEditFile->setObjectName(QStringLiteral("cxButtonEditFile"));
    cxButtonEditFileEllipsis = new QToolButton(this);
    cxButtonEditFileEllipsis->setObjectName(QStringLiteral("cxButtonEditFileEllipsis"));
    cxButtonEditFileEllipsis->setText(QStringLiteral("…"));
    cxButtonFwUp = new QPushButton(QStringLiteral("开始升级"), this);
    cxButtonFwUp->setObjectName(QStringLiteral("cxButtonFwUp"));
    grid->addWidget(cxLabelComNo, 0, 0);
    grid->addWidget(cxComboBoxComNo, 0, 1, 1, 2);
    grid->addWidget(cxButtonFwUp, 0, 3);
    grid->addWidget(cxLabel1, 1, 0);
    grid->addWidget(cxButtonEditFile, 1, 1);
    grid->addWidget(cxButtonEditFileEllipsis, 1, 2);
    grid->setColumnStretch(1, 1);

    cxRichEditLog = new TLogPaneWidget(this);
    cxRichEditLog->setObjectName(QStringLiteral("cxRichEditLog"));
    QFont f = cxRichEditLog->font();
    f.setPixelSize(21);
    cxRichEditLog->setFont(f);

    auto* bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    RzStatusPane1 = new QLabel(this);
    RzStatusPane1->setObjectName(QStringLiteral("RzStatusPane1"));
    RzProgressStatus1 = new QLabel(QStringLiteral("0%"), this);
    RzProgressStatus1->setObjectName(QStringLiteral("RzProgressStatus1"));
    RzProgressStatus1->setMinimumWidth(60);
    RzProgressStatus1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(RzStatusPane1, 1);
    bar->addPermanentWidget(RzProgressStatus1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(cxRichEditLog, 1);
    layout->addWidget(bar);

    // The setting is in MiB and the limit in bytes, so 16 becomes 16777216. The cast comes before
    // the multiplication because 2048 MiB would already overflow a 32-bit int.
    FUpload.SetMaxImageBytes(qint64(Settings().FwUp.FwUpMaxImageMiB()) * 1024 * 1024);
    // The channel logs its traffic (while the stream switch lets it) into this pane.
    FUpload.MyComm().CreatLogCtrl(cxRichEditLog);
    // A lambda is used because SetStatus is overloaded; the TeStatus argument selects the version
    // that looks up the text.
    connect(&FUpload, &TFwSerialUpload::StatusChanged, this, [this](TeStatus s) { SetStatus(s); });
    connect(&FUpload, &TFwSerialUpload::LogLine, this, &TFrmFwUp::AddLog);
    connect(&FUpload, &TFwSerialUpload::WakeSent, this, [this] { AddLog(ResStr(TRes::restimerHint)); });
    connect(&FUpload, &TFwSerialUpload::ProgressChanged, this,
            [this](int percent, int, int) { RzProgressStatus1->setText(QStringLiteral("%1%").arg(percent)); });
    connect(cxButtonFwUp, &QPushButton::clicked, this, &TFrmFwUp::cxButtonFwUpClick);
    connect(cxButtonEditFileEllipsis, &QToolButton::clicked, this, &TFrmFwUp::cxButtonEditFilePropertiesButtonClick);
    // Follows typed and chosen paths alike, so a path too long for the box can still be read in
    // full.
    connect(cxButtonEditFile, &QLineEdit::textChanged, this,
            [this](const QString& text) { cxButtonEditFile->setToolTip(text); });

    // Replaces the literal captions given above with the texts of the current language.
    SetCaptions();
    AddLog(ResStr(TRes::resUpStep));
    AddLog(ResStr(TRes::resSelect));
    AddLog(ResStr(TRes::resPointButton));
    AddLog(ResStr(TRes::resRstartReload));
    SetStatus(sNoStart);
}

TFrmFwUp::~TFrmFwUp()
{
    // Covers a dialog destroyed without a close event. The widgets are still alive here, so
    // anything the upload signals while stopping has somewhere to go.
    FUpload.Stop();
}

void TFrmFwUp::SetCaptions()
{
    setWindowTitle(ResStr(TRes::resCptFwUpTitle));
    cxLabelComNo->setText(ResStr(TRes::resCptFwcxLabelComNo));
    cxLabel1->setText(ResStr(TRes::resCptFwcxLabelFirmPath));
    cxButtonFwUp->setText(ResStr(TRes::resCptFwcxButtonFwUp));
}

QString TFrmFwUp::StatusText(TeStatus s) const
{
    switch (s) {
    case sNoStart: return ResStr(TRes::resStart);
    case sWait: return ResStr(TRes::resPlsWait);
    case sCommErr: return ResStr(TRes::resCommError);
    case sRetry: return ResStr(TRes::resRepower);
    case sSucceed: return ResStr(TRes::resSuccess);
    case sFail: return OwnResStr(TOwnRes::resFwUpFail);
    }
    // Reached by a status without a case above, which then shows its fixed UTF-8 text instead of a
    // resource text.
    return QString::fromUtf8(StatusFixedText(s));
}

void TFrmFwUp::SetStatus(TeStatus AeStatus)
{
    SetStatus(StatusText(AeStatus));
}

void TFrmFwUp::SetStatus(const QString& AsText)
{
    RzStatusPane1->setText(AsText);
}

void TFrmFwUp::AddLog(const QString& AsText)
{
    cxRichEditLog->AppendLine(AsText, TLogColour::WindowText, 0, false);
    cxRichEditLog->ScrollToEndQueued();
}

bool TFrmFwUp::eventFilter(QObject* watched, QEvent* event)
{
    // The port list is refilled whenever the mouse goes down on the box.
    if ((watched == cxComboBoxComNo || watched == cxComboBoxComNo->lineEdit()) &&
        event->type() == QEvent::MouseButtonPress) {
        // Clearing and refilling an editable box changes its text, so a typed port name is saved
        // first and put back afterwards, even when the new list lacks it.
        const QString current = cxComboBoxComNo->currentText();
        cxComboBoxComNo->clear();
        cxComboBoxComNo->addItems(GetComNames());
        cxComboBoxComNo->setEditText(current);
    }
    // The press is passed on rather than consumed, so the box still reacts to it, now with the
    // fresh list.
    return QDialog::eventFilter(watched, event);
}

void TFrmFwUp::cxButtonEditFilePropertiesButtonClick()
{
    // The dialog opens in the folder of the current path: "C:/fw/app.bin" gives "C:/fw".
    const QString name = QFileDialog::getOpenFileName(this, QString(), QFileInfo(cxButtonEditFile->text()).path(),
                                                      QStringLiteral("Bin File (*.bin);;All File (*)"));
    // Cancelled: the image read last stays chosen.
    if (!name.isEmpty())
        ChooseImage(name);
}

void TFrmFwUp::ChooseImage(const QString& fileName)
{
    cxButtonEditFile->setText(fileName);
    // Remembered so that the start button can tell an unchanged path from an edited one and skip a
    // second read.
    FLoadedPath = fileName;
    FUpload.LoadImage(fileName);
    RzProgressStatus1->setText(QStringLiteral("0%"));
}

void TFrmFwUp::cxButtonFwUpClick()
{
    // The path box names the image sent: a path typed by hand, changed since it was
    // chosen or not readable then is read now, and an emptied box sends nothing (the
    // upload then refuses to start, before the loader is woken).
    const QString path = cxButtonEditFile->text().trimmed();
    if (path.isEmpty()) {
        FLoadedPath.clear();
        FUpload.ClearImage();
    } else if (path != FLoadedPath || !FUpload.HasImage()) {
        // Set whether or not the read succeeds; while no image is held, the HasImage() test makes
        // the next click read again. With an image held and the path unchanged, the bytes already
        // loaded are sent, even if the file has since changed on disk.
        FLoadedPath = path;
        FUpload.LoadImage(path);
    }
    // Logged before Start, so the name, size and block count stand above the upload's own lines.
    if (FUpload.HasImage())
        AddLog(OwnResStr(TOwnRes::resFwImageSending)
                   .arg(FUpload.ImageName())
                   .arg(FUpload.ImageBytes())
                   .arg(FUpload.BlockCount()));
    FUpload.Start(cxComboBoxComNo->currentText().trimmed());
}

void TFrmFwUp::closeEvent(QCloseEvent* event)
{
    FUpload.Stop();
    QDialog::closeEvent(event);
}

TUpgradeGuard::TUpgradeGuard(const TCommCtrl& mainComm, const std::function<void()>& closeMainPort)
{
    // An empty callback is skipped, since calling an empty std::function throws.
    if (mainComm.OpenStatus() && closeMainPort)
        closeMainPort();
    ShowStream = false;
}

TUpgradeGuard::~TUpgradeGuard()
{
    // Sets true rather than the earlier value, so guards must not be nested: the inner one's end
    // would let the stream through while the outer still runs. The main port is not reopened here.
    ShowStream = true;
}

void RunSerialFirmwareUpgrade(QWidget* parent, const TCommCtrl& mainComm, const std::function<void()>& closeMainPort)
{
    // Declared before the dialog and therefore destroyed after it: the upload has stopped by the
    // time ShowStream is set again. It needs a name, as an unnamed temporary would end on this
    // very line.
    const TUpgradeGuard guard(mainComm, closeMainPort);
    TFrmFwUp dialog(parent);
    dialog.exec();
}
