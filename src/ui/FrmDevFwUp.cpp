/*
 * Connects the widgets of a network upgrade window to an upgrade session that does the actual
 * work. Input goes down when Start is clicked, as the field texts plus a binding index; steps,
 * hints, parameters and values to store come back through callbacks set in the constructor. A
 * one-second timer drives the session, also while the window is hidden. Closing the window closes
 * the session but leaves the object usable, while the destructor first detaches from the language
 * listeners and the session's step callbacks.
 */
#include "FrmDevFwUp.h"

#include "app/ResourceStrings.h"
#include "app/Settings.h"
#include "platform/NetHost.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

// The order matters: widgets first, then the session's callbacks that use them, and only then
// Retranslate() and the listener registration, since both lead to code that touches every label.
TFrmDevFwUp::TFrmDevFwUp(ISubject_FwUp* svr, QWidget* parent) : QWidget(parent, Qt::Window), FSession(svr)
{
    setObjectName(QStringLiteral("FrmDevFwUp"));
    auto* grid = new QGridLayout;
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    cxLabelDevMac = label("cxLabelDevMac");
    cxTextEditDevMac = edit("cxTextEditDevMac");
    cxLabelDevIp = label("cxLabelDevIp");
    cxTextEditDevIp = edit("cxTextEditDevIp");
    cxLabelLoIp = label("cxLabelLoIp");
    cxComboBoxLoIp = new QComboBox(this);
    cxComboBoxLoIp->setObjectName(QStringLiteral("cxComboBoxLoIp"));
    cxComboBoxLoIp->setEditable(true);
    // The filter sees the mouse press before the list does, so the addresses can be renewed just
    // before it opens.
    cxComboBoxLoIp->installEventFilter(this);
    cxLabelFile = label("cxLabelFile");
    cxButtonEditFile = edit("cxButtonEditFile");
    FFileEllipsis = new QToolButton(this);
    FFileEllipsis->setObjectName(QStringLiteral("cxButtonEditFileEllipsis"));
    FFileEllipsis->setText(QStringLiteral("…"));
    cxCheckBoxNoChkMac = new QCheckBox(this);
    cxCheckBoxNoChkMac->setObjectName(QStringLiteral("cxCheckBoxNoChkMac"));
    cxButtonStartUp = new QPushButton(this);
    cxButtonStartUp->setObjectName(QStringLiteral("cxButtonStartUp"));
    cxLabelHint = label("cxLabelHint");
    cxLabelHint->setWordWrap(true);

    grid->addWidget(cxLabelDevMac, 0, 0);
    grid->addWidget(cxTextEditDevMac, 0, 1, 1, 2);
    grid->addWidget(cxLabelDevIp, 1, 0);
    grid->addWidget(cxTextEditDevIp, 1, 1, 1, 2);
    grid->addWidget(cxLabelLoIp, 2, 0);
    grid->addWidget(cxComboBoxLoIp, 2, 1, 1, 2);
    grid->addWidget(cxLabelFile, 3, 0);
    grid->addWidget(cxButtonEditFile, 3, 1);
    grid->addWidget(FFileEllipsis, 3, 2);
    grid->addWidget(cxCheckBoxNoChkMac, 4, 1);
    grid->addWidget(cxButtonStartUp, 4, 2);
    grid->addWidget(cxLabelHint, 5, 0, 1, 3);

    RzPathBar1 = new QWidget(this);
    RzPathBar1->setObjectName(QStringLiteral("RzPathBar1"));
    RzPathBar1->setAutoFillBackground(true);
    auto* bar = new QHBoxLayout(RzPathBar1);
    bar->setContentsMargins(6, 4, 6, 4);
    // Each step gets an icon and a caption, with a ">" between steps but none before the first.
    // ShowStepItem() fills them in.
    for (int i = 0; i < TFwUpSession::StepCount; ++i) {
        if (i > 0)
            bar->addWidget(new QLabel(QStringLiteral(">"), RzPathBar1));
        FStepImages[i] = new QLabel(RzPathBar1);
        FStepImages[i]->setObjectName(QStringLiteral("RzPathBar1Image%1").arg(i));
        FStepTexts[i] = new QLabel(RzPathBar1);
        FStepTexts[i]->setObjectName(QStringLiteral("RzPathBar1Item%1").arg(i));
        bar->addWidget(FStepImages[i]);
        bar->addWidget(FStepTexts[i]);
    }
    bar->addStretch();
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addStretch();
    top->addWidget(RzPathBar1);

    TimerGlb = new QTimer(this);
    TimerGlb->setObjectName(QStringLiteral("TimerGlb"));
    TimerGlb->setInterval(1000);
    connect(TimerGlb, &QTimer::timeout, this, &TFrmDevFwUp::TimerGlbTimer);
    TimerGlb->start();

    // textEdited fires only for typing, so the setText() inside does not call this handler again.
    // A MAC set from code is therefore left in the case it came in.
    connect(cxTextEditDevMac, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText() moves the cursor to the end; without restoring it, typing in the middle of the
        // address would jump after each character.
        const int at = cxTextEditDevMac->cursorPosition();
        cxTextEditDevMac->setText(text.toUpper());
        cxTextEditDevMac->setCursorPosition(at);
    });
    // textChanged, unlike textEdited, also covers paths set by the file dialog or by the session.
    connect(cxButtonEditFile, &QLineEdit::textChanged, this, &TFrmDevFwUp::cxButtonEditFileChange);
    connect(FFileEllipsis, &QToolButton::clicked, this, [this] {
        // AskFileName, when set, takes the place of the real dialog. An empty name means the
        // choice was cancelled, and the present path stays.
        const QString name = AskFileName
                                 ? AskFileName()
                                 : QFileDialog::getOpenFileName(this, QString(), cxButtonEditFile->text(),
                                                                QStringLiteral("Bin File (*.bin);;All File (*)"));
        if (!name.isEmpty())
            cxButtonEditFile->setText(name);
    });
    connect(cxButtonStartUp, &QPushButton::clicked, this, &TFrmDevFwUp::cxButtonStartUpClick);

    FSession.OnStep = [this](int index) { ShowStepItem(index); };
    // The flag is inverted on its way to the button: true from the session disables Start, false
    // enables it.
    FSession.OnEnable = [this](bool enable) { cxButtonStartUp->setEnabled(!enable); };
    FSession.OnHint = [this](const QString& text) { cxLabelHint->setText(text); };
    // Setting the path here also runs cxButtonEditFileChange(), which updates the tooltip and
    // stores the path if the file exists.
    FSession.OnParams = [this](const QString& path, const QString& mac, const QString& devIp, const QString& loIp) {
        cxTextEditDevMac->setText(mac);
        cxTextEditDevIp->setText(devIp);
        cxButtonEditFile->setText(path);
        // The stored local address is offered until the list is asked for.
        if (!loIp.isEmpty() && cxComboBoxLoIp->currentText().isEmpty())
            cxComboBoxLoIp->setEditText(loIp);
    };
    // Captures nothing from the window: the values go straight to the application settings.
    FSession.OnStore = [](const QString& mac, const QString& devIp, const QString& loIp, const QString& path,
                          bool noChkMac) {
        TIniFwUp& s = Settings().FwUp;
        s.SetFwUpDevMac(mac);
        s.SetFwUpDevIp(devIp);
        s.SetFwUpLoIp(loIp);
        s.SetFwUpPath(path);
        // The setting holds the "do not check" flag as it is, despite its name. ParamInit() reads
        // it back into the same box without inverting it.
        s.SetFwUpChkMac(noChkMac);
    };
    // toggled also fires when code changes the box, so the value restored in ParamInit() reaches
    // the session too, though only if it differs from the box's present state.
    connect(cxCheckBoxNoChkMac, &QCheckBox::toggled, this, [this](bool on) { FSession.SetNoChkMac(on); });

    Retranslate();
    ResourceStrings().AddListener(this);
    resize(460, 260);
}

TFrmDevFwUp::~TFrmDevFwUp()
{
    // The string table must not keep a pointer to a destroyed window, or the next language switch
    // would call it.
    ResourceStrings().RemoveListener(this);
    // Cleared before Close(), so that ending the session cannot call back into the step display or
    // the Start button of a window being destroyed.
    FSession.OnStep = nullptr;
    FSession.OnEnable = nullptr;
    FSession.Close();
}

void TFrmDevFwUp::Retranslate()
{
    setWindowTitle(ResStr(TRes::resCptFwForm));
    cxLabelDevMac->setText(ResStr(TRes::resCptcxLabelDevMac));
    cxLabelDevIp->setText(ResStr(TRes::resCptcxLabelDevIp));
    cxLabelLoIp->setText(ResStr(TRes::resCptcxLabelLoIp));
    cxLabelFile->setText(ResStr(TRes::resCptcxLabelFile));
    cxCheckBoxNoChkMac->setText(ResStr(TRes::resCptcxCheckBoxNoChkMac));
    cxButtonStartUp->setText(ResStr(TRes::resCptcxButtonStartUp));
    // The general hint is shown only while the session has none of its own; a hint from the
    // session stays as it is.
    if (FSession.Hint().isEmpty())
        cxLabelHint->setText(ResStr(TRes::resFwUpHint));
    // The session renews its captions first, because ShowStepItem() reads them from it.
    FSession.RetranslateSteps();
    for (int i = 0; i < TFwUpSession::StepCount; ++i)
        ShowStepItem(i);
}

// Redraws one step from the session's present state. `index` must be below StepCount, as it
// indexes the arrays directly.
void TFrmDevFwUp::ShowStepItem(int index)
{
    FStepTexts[index]->setText(FSession.StepCaption(index));
    if (FSession.StepError(index))
        FStepImages[index]->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16));
    else
        FStepImages[index]->clear();
    // A hidden label takes no room in the layout, so a step without an error shows its caption
    // alone.
    FStepImages[index]->setVisible(FSession.StepError(index));
}

// Hands the values to the session and does not fill the fields itself; that is the job of the
// OnParams callback. Only the check box is set here, from the stored setting.
void TFrmDevFwUp::ParamInit(const QString& AsFileName, const QString& AsMac, const QString& AsDevIp,
                            const QString& AsSvrIp, int AiBindingIndex)
{
    FSession.ParamInit(AsFileName, AsMac, AsDevIp, AsSvrIp, AiBindingIndex);
    cxCheckBoxNoChkMac->setChecked(Settings().FwUp.FwUpChkMac());
}

// Rebuilds the list from the machine's present addresses while keeping what the field showed,
// whether typed or picked.
void TFrmDevFwUp::cxComboBoxLoIpMouseDown()
{
    // Must be read before clear(), which empties the field as well.
    const QString typed = cxComboBoxLoIp->currentText();
    QStringList list;
    GetLocalIpList(list);
    cxComboBoxLoIp->clear();
    cxComboBoxLoIp->addItems(list);
    const int at = int(list.indexOf(typed));
    // Adding items to an empty list selects the first one, so the index is always set explicitly.
    // If the old text is no longer listed, this is -1, which blanks the field, and the text is
    // then put back by hand.
    cxComboBoxLoIp->setCurrentIndex(at);
    if (at < 0)
        cxComboBoxLoIp->setEditText(typed);
}

void TFrmDevFwUp::cxButtonStartUpClick()
{
    // The list's position names the binding only while the text is the item's own.
    const int index = cxComboBoxLoIp->currentIndex();
    // If item 1 is picked and its text then edited, the index may still be 1 although the address
    // is another; the comparison turns that into -1, and the session gets the text with no
    // binding.
    const int binding = index >= 0 && cxComboBoxLoIp->itemText(index) == cxComboBoxLoIp->currentText() ? index : -1;
    // Puts back the general hint before starting, so that a message from the previous run does not
    // linger and one set by Start() is not overwritten.
    cxLabelHint->setText(ResStr(TRes::resFwUpHint));
    // The image is read whole at the start: the same limit as the serial upgrade's.
    FSession.MaxImageBytes = qint64(Settings().FwUp.FwUpMaxImageMiB()) * 1024 * 1024;
    // The size limit has to be in place before this call. It is converted from MiB in 64 bits,
    // since 2048 MiB is already 2147483648 bytes, one more than a 32-bit int can hold.
    FSession.Start(cxButtonEditFile->text(), cxTextEditDevMac->text(), cxTextEditDevIp->text(),
                   cxComboBoxLoIp->currentText(), binding);
}

// Runs on every change of the text, so a half-typed path is not stored: the setting changes only
// when the text names an existing file. Otherwise the tooltip asks for a correct one and the
// stored path stays.
void TFrmDevFwUp::cxButtonEditFileChange(const QString& text)
{
    if (QFileInfo(text).isFile()) {
        Settings().FwUp.SetFwUpPath(text);
        cxButtonEditFile->setToolTip(text);
    } else {
        cxButtonEditFile->setToolTip(ResStr(TRes::resSpecifyCorrectFile));
    }
}

void TFrmDevFwUp::closeEvent(QCloseEvent* event)
{
    // Hidden, not destroyed; a running transfer ends with an error to the module.
    FSession.Close();
    event->accept();
}

bool TFrmDevFwUp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cxComboBoxLoIp && event->type() == QEvent::MouseButtonPress)
        cxComboBoxLoIpMouseDown();
    // The press is passed on and not consumed, so the list still opens, now with the renewed
    // addresses.
    return QWidget::eventFilter(watched, event);
}
