/*
 * Builds two panes, one of report settings and one of logic commands, and keeps both in step with
 * the device core. In the report pane a click or Enter first copies the typed texts into the
 * core's report state, then calls a write of the core, then redraws the pane from that state. Its
 * controls do nothing until Bind has supplied the core. The logic pane builds its command rows
 * from the core's logic state under a separate header, so column widths are worked out again after
 * rows are built or their texts change.
 */
#include "ui/FrmMainReportPane.h"

#include "device/DeviceCore.h"
#include "ui/FrameLogicCmd.h"
#include "ui/PaneWheel.h"
#include "ui/ReportPanel.h"

#include <QLineEdit>
#include <QRadioButton>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

TFrmMainReportPane::TFrmMainReportPane(QWidget* parent) : QGroupBox(QStringLiteral("主动上报参数"), parent)
{
    setObjectName(QStringLiteral("cxGroupBoxReportParam"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 4);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("cxScrollBoxReport"));
    FScroll->setWidgetResizable(true);
    FScroll->setFrameShape(QFrame::NoFrame);
    FBody = new QWidget(FScroll);
    FBody->setObjectName(QStringLiteral("cxScrollBoxReportBody"));
    auto* rows = new QVBoxLayout(FBody);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    FScroll->setWidget(FBody);
    ScrollPaneOnWheel(FScroll);
    outer->addWidget(FScroll);

    // The names of the analog check boxes are read back as data in Bind and Refresh: the last
    // character is the channel, and the one before it is 'E' for current. "CheckBoxEnableE3" gives
    // channel 3, current; "CheckBoxEnableV2" gives channel 2, voltage. Renaming one, or using a
    // channel of two digits, breaks that reading. The frame names play no part in it.
    AddRow("cxgrpbxEnableDO", "CheckBoxEnableDo", QStringLiteral("DO主动上报使能"), nullptr);
    AddRow("cxgrpbxEnableDI", "CheckBoxEnableDI", QStringLiteral("DI主动上报使能"), nullptr);
    AddRow("cxgrpbxEnableTemp", "CheckBoxEnableTemp", QStringLiteral("温度主动上报使能"), "pnlTemp", 0);
    AddRow("cxgrpbxEnableV1", "CheckBoxEnableV1", QStringLiteral("电压主动上报使能"), "pnlV1", 1, false);
    AddRow("cxgrpbxEnableE1", "CheckBoxEnableE1", QStringLiteral("电流主动上报使能"), "pnlE1", 1, true);
    AddRow("cxgrpbxEnableV2", "CheckBoxEnableV2", QStringLiteral("电压2主动上报使能"), "pnlV2", 2, false);
    AddRow("cxgrpbxEnableE2", "CheckBoxEnableE2", QStringLiteral("电流2主动上报使能"), "pnlE2", 2, true);
    AddRow("cxgrpbxEnableE3", "CheckBoxEnableE3", QStringLiteral("电流3主动上报使能"), "pnlE3", 3, true);
    AddRow("cxgrpbxEnableV3", "CheckBoxEnableV3", QStringLiteral("电压3主动上报使能"), "pnlV3", 3, false);
    AddRow("cxgrpbxEnableV4", "CheckBoxEnableV4", QStringLiteral("电压4主动上报使能"), "pnlV4", 4, false);
    AddRow("cxgrpbxEnableA4", "CheckBoxEnableE4", QStringLiteral("电流4主动上报使能"), "pnlE4", 4, true);
    // Stays after the last AddRow: rows are appended to the layout, so one added later would end
    // up below the stretch.
    rows->addStretch(1);
}

// Adds the frame with its check box and, when panelName is given, the settings panel below it. The
// panel is a sibling of the frame, not its child, so hiding one leaves the other visible. Channel
// 0 stands for temperature; the default -1 occurs only in rows without a panel and so never
// reaches FPanels.
void TFrmMainReportPane::AddRow(const char* boxName, const char* checkName, const QString& caption,
                                const char* panelName, int channel, bool isCurrent)
{
    // The cast holds because the constructor gives FBody its QVBoxLayout before the first AddRow.
    auto* rows = static_cast<QVBoxLayout*>(FBody->layout());
    auto* box = new QFrame(FBody);
    box->setObjectName(QLatin1String(boxName));
    box->setFrameShape(QFrame::StyledPanel);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(8, 2, 8, 2);
    auto* check = new QCheckBox(caption, box);
    check->setObjectName(QLatin1String(checkName));
    FChecks.append(check);
    line->addWidget(check);
    line->addStretch(1);
    rows->addWidget(box);
    if (panelName) {
        auto* panel = new TReportPanel(channel, isCurrent, FBody);
        panel->setObjectName(QLatin1String(panelName));
        FPanels.append(panel);
        rows->addWidget(panel);
    }
}

// Meant to be called once: each call adds connections to those already there, so after a second
// call one click would write twice. The handlers read FCore when they fire, not when they are
// connected.
void TFrmMainReportPane::Bind(TDeviceCore* core, std::function<void(const QString&)> notANumber)
{
    FCore = core;
    FNotANumber = std::move(notANumber);
    for (QCheckBox* c : FChecks) {
        const QString name = c->objectName();
        // The signal is clicked, not toggled, because setChecked in Refresh emits toggled too and
        // would turn a redraw into a write. The value passed in is the state after the click.
        connect(c, &QCheckBox::clicked, this, [this, name](bool on) {
            if (!FCore)
                return;
            TakeTexts();
            if (name == QLatin1String("CheckBoxEnableDo"))
                Done(FCore->CheckBoxEnableDoMouseUp(on));
            else if (name == QLatin1String("CheckBoxEnableDI"))
                Done(FCore->CheckBoxEnableDIMouseUp(on));
            else if (name == QLatin1String("CheckBoxEnableTemp"))
                Done(FCore->CheckBoxEnableTempMouseUp(on));
            else
                Done(FCore->CheckBoxEnableAIMouseUp(name.right(1).toInt(), name.at(name.size() - 2) == QLatin1Char('E'),
                                                    on));
        });
    }
    for (TReportPanel* p : FPanels)
        Wire(p);
}

void TFrmMainReportPane::Wire(TReportPanel* p)
{
    // This lambda is copied into the connections below, so they stay valid after Wire returns; the
    // panel pointer in it must live as long as they do.
    const auto type = [this, p](quint16 t) {
        if (!FCore)
            return;
        TakeTexts();
        Done(FCore->ReportTypeMouseUp(p->channel, p->isCurrent, t));
    };
    // A radio button emits clicked even when it is already selected, so clicking the current
    // choice writes it again.
    connect(p->change, &QRadioButton::clicked, this, [type] { type(ReportCodec::rtChange); });
    connect(p->range, &QRadioButton::clicked, this, [type] { type(ReportCodec::rtRange); });
    const auto trigger = [this, p](quint16 t) {
        if (!FCore)
            return;
        TakeTexts();
        Done(FCore->ReportTriggerMouseUp(p->channel, p->isCurrent, t));
    };
    connect(p->inside, &QRadioButton::clicked, this, [trigger] { trigger(ReportCodec::tmInside); });
    connect(p->outside, &QRadioButton::clicked, this, [trigger] { trigger(ReportCodec::tmOutside); });
    // Enter writes the box; the range boxes write the whole range.
    connect(p->changeBox, &QLineEdit::returnPressed, this, [this, p] {
        if (!FCore)
            return;
        TakeTexts();
        Done(FCore->WriteReportChange(p->channel));
    });
    // Enter in either box sends both limits, and TakeTexts has stored both texts by then. Channel
    // 0 has its own write for the temperature range.
    for (QLineEdit* e : {p->lowest, p->highest})
        connect(e, &QLineEdit::returnPressed, this, [this, p] {
            if (!FCore)
                return;
            TakeTexts();
            Done(p->channel == 0 ? FCore->WriteTempRange() : FCore->SendAIRange(p->channel));
        });
}

// Needs a bound core; the callers test FCore first. The state is taken by reference, so the panels
// change the core's own copy, which the write that follows can then use.
void TFrmMainReportPane::TakeTexts()
{
    // Every write shows the whole pane again afterwards: what was typed into any
    // box without Enter goes into the state first, or it would be overwritten.
    TReportPaneState& r = FCore->Report();
    for (TReportPanel* p : FPanels)
        p->Take(p->channel == 0 ? r.temp : r.Panel(p->channel, p->isCurrent));
}

// The write has already run when this is entered, as its result is the argument. The pane is
// redrawn whatever the outcome, so a control never keeps a value that the state does not hold; a
// text that is no number is reported after that.
void TFrmMainReportPane::Done(const TWriteOutcome& outcome)
{
    Refresh();
    if (outcome.kind == TWriteOutcome::NotANumber && FNotANumber)
        FNotANumber(outcome.text);
}

void TFrmMainReportPane::Refresh()
{
    if (!FCore)
        return;
    const TReportPaneState& r = FCore->Report();
    for (QCheckBox* c : FChecks) {
        const QString name = c->objectName();
        bool on = false;
        if (name == QLatin1String("CheckBoxEnableDo"))
            on = r.doEnable;
        else if (name == QLatin1String("CheckBoxEnableDI"))
            on = r.diEnable;
        else if (name == QLatin1String("CheckBoxEnableTemp"))
            on = r.temp.enable;
        else
            on = r.Panel(name.right(1).toInt(), name.at(name.size() - 2) == QLatin1Char('E')).enable;
        // Keeps listeners of toggled from taking a redraw for a change by the user.
        const QSignalBlocker block(c);
        c->setChecked(on);
    }
    for (TReportPanel* p : FPanels)
        p->Show(p->channel == 0 ? r.temp : r.Panel(p->channel, p->isCurrent));
}

TFrmMainLogicPane::TFrmMainLogicPane(QWidget* parent) : QGroupBox(QStringLiteral("条件指令"), parent)
{
    setObjectName(QStringLiteral("cxGroupBoxCondition"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 4);
    outer->setSpacing(2);
    // The header scrolls sideways with the rows, so that each caption stays over its
    // column; it never scrolls up and down.
    FHeaderArea = new QScrollArea(this);
    FHeaderArea->setObjectName(QStringLiteral("cxScrollBoxLogicHeader"));
    FHeaderArea->setWidgetResizable(true);
    FHeaderArea->setFrameShape(QFrame::NoFrame);
    FHeaderArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FHeaderArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll area takes keyboard focus by default; arrow keys could then move the header away
    // from the columns below.
    FHeaderArea->setFocusPolicy(Qt::NoFocus);
    auto* header = new QFrame(FHeaderArea);
    header->setObjectName(QStringLiteral("RzPanelLogicHeader"));
    auto* h = new QHBoxLayout(header);
    // Margin and spacing come from the row class, so labels of the same width as the row's
    // controls stand exactly over them.
    h->setContentsMargins(TFrameLogicCmd::ColumnMargin, 0, TFrameLogicCmd::ColumnMargin, 0);
    h->setSpacing(TFrameLogicCmd::ColumnSpacing);
    static const struct {
        const char* name;
        const char* caption;
    } columns[] = {
        {"cxLabelNo", "启用"},           {"cxLabelCondition", "条件"},        {"cxLabelInput", "输入寄存器"},
        {"cxLabelOutput", "输出寄存器"}, {"cxLabelOutputAction", "输出动作"}, {"cxLabelThreshold", "阈值(V/mA/℃)"},
        {"cxLabelReserved", "预留"},
    };
    for (const auto& c : columns) {
        // The captions are narrow literals with Chinese text and a degree sign, so they need UTF-8
        // decoding; the Latin-1 conversion used for the object names would garble them.
        auto* l = new QLabel(QString::fromUtf8(c.caption), header);
        l->setObjectName(QLatin1String(c.name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setWordWrap(true); // a long caption takes two lines rather than being cut
        l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        h->addWidget(l);
        FHeaderLabels.append(l);
    }
    FHeaderSetColumn = new QWidget(header); // over the rows' "设置" buttons
    h->addWidget(FHeaderSetColumn);
    h->addStretch(1);
    FHeaderArea->setWidget(header);
    outer->addWidget(FHeaderArea);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("cxScrollBox1"));
    FScroll->setWidgetResizable(true);
    FScroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(FScroll);
    body->setObjectName(QStringLiteral("cxScrollBox1Body"));
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    // Keeps the rows at the top. BuildLogicRows inserts by index in front of it, so it remains the
    // last item.
    rows->addStretch(1);
    FScroll->setWidget(body);
    ScrollPaneOnWheel(FScroll);
    outer->addWidget(FScroll, 1);
    // The link runs one way, from the rows to the header. The header's own bar is hidden, but
    // setting its value still moves the view.
    connect(FScroll->horizontalScrollBar(), &QScrollBar::valueChanged, FHeaderArea->horizontalScrollBar(),
            &QScrollBar::setValue);
    AlignColumns();
}

// Starts from the widths the first row asks for, or 56 pixels a column without rows, and widens a
// column where a word of its caption needs more. With 60 asked for and a longest word of 71, the
// column gets 73.
void TFrmMainLogicPane::AlignColumns()
{
    QVector<int> widths(TFrameLogicCmd::ColumnCount, 56);
    if (!FRows.isEmpty())
        widths = FRows.first()->NeededColumnWidths();
    // A caption is never narrower than its longest word; it may take two lines.
    for (int i = 0; i < FHeaderLabels.size() && i < widths.size(); ++i) {
        const QFontMetrics fm = FHeaderLabels[i]->fontMetrics();
        for (const QString& word : FHeaderLabels[i]->text().split(u' ', Qt::SkipEmptyParts))
            widths[i] = qMax(widths[i], fm.horizontalAdvance(word) + 2);
    }
    // Runs after all widths are final, since the height of a wrapped caption depends on its width.
    // The tallest caption sets the header's height: with 17 and 34 it becomes 34.
    int height = 0;
    for (int i = 0; i < FHeaderLabels.size() && i < widths.size(); ++i) {
        FHeaderLabels[i]->setFixedWidth(widths[i]);
        height = qMax(height, FHeaderLabels[i]->heightForWidth(widths[i]));
    }
    // The column without a caption takes the last width; value() gives 0 instead of reading past
    // the end if the list is shorter.
    FHeaderSetColumn->setFixedWidth(widths.value(TFrameLogicCmd::ColumnCount - 1));
    int rowWidth = 0;
    for (TFrameLogicCmd* r : FRows) {
        r->SetColumnWidths(widths);
        rowWidth = r->minimumWidth();
    }
    // Room for the rows' vertical scroll bar, so that both scroll equally far.
    FHeaderArea->widget()->setMinimumWidth(rowWidth + FScroll->verticalScrollBar()->sizeHint().width());
    FHeaderArea->setFixedHeight(height);
}

// Deleting the row widgets also takes them out of the layout, leaving only the stretch, so index i
// is again the right place for row i. The rows are deleted at once, so this must not be called
// from a signal that one of them is still emitting.
void TFrmMainLogicPane::BuildLogicRows(TDeviceCore* core, std::function<void(const QString&)> notANumber)
{
    qDeleteAll(FRows);
    FRows.clear();
    auto* rows = static_cast<QVBoxLayout*>(FScroll->widget()->layout());
    for (int i = 0; i < core->Logic().Count(); ++i) {
        auto* row = new TFrameLogicCmd(i, core, notANumber, FScroll->widget());
        rows->insertWidget(i, row);
        FRows.append(row);
        row->Refresh();
    }
    AlignColumns();
}

void TFrmMainLogicPane::Refresh()
{
    for (TFrameLogicCmd* r : FRows)
        r->Refresh();
}

// Refresh comes after Retranslate to select the stored choices in the refilled lists. The widths
// are measured last, as translated texts differ in length; header captions are not changed here,
// so new ones must be set beforehand to be counted.
void TFrmMainLogicPane::Retranslate()
{
    for (TFrameLogicCmd* r : FRows) {
        // The lists are filled again: choices not yet set go into the row state first.
        r->Take();
        r->Retranslate();
        r->Refresh();
    }
    AlignColumns();
}
