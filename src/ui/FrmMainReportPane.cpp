#include "ui/FrmMainReportPane.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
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
    outer->addWidget(FScroll);

    AddRow("cxgrpbxEnableDO", "CheckBoxEnableDo", QStringLiteral("DO主动上报使能"), nullptr);
    AddRow("cxgrpbxEnableDI", "CheckBoxEnableDI", QStringLiteral("DI主动上报使能"), nullptr);
    AddRow("cxgrpbxEnableTemp", "CheckBoxEnableTemp", QStringLiteral("温度主动上报使能"), "pnlTemp");
    AddRow("cxgrpbxEnableV1", "CheckBoxEnableV1", QStringLiteral("电压主动上报使能"), "pnlV1");
    AddRow("cxgrpbxEnableE1", "CheckBoxEnableE1", QStringLiteral("电流主动上报使能"), "pnlE1");
    AddRow("cxgrpbxEnableV2", "CheckBoxEnableV2", QStringLiteral("电压2主动上报使能"), "pnlV2");
    AddRow("cxgrpbxEnableE2", "CheckBoxEnableE2", QStringLiteral("电流2主动上报使能"), "pnlE2");
    AddRow("cxgrpbxEnableE3", "CheckBoxEnableE3", QStringLiteral("电流3主动上报使能"), "pnlE3");
    AddRow("cxgrpbxEnableV3", "CheckBoxEnableV3", QStringLiteral("电压3主动上报使能"), "pnlV3");
    AddRow("cxgrpbxEnableV4", "CheckBoxEnableV4", QStringLiteral("电压4主动上报使能"), "pnlV4");
    AddRow("cxgrpbxEnableA4", "CheckBoxEnableE4", QStringLiteral("电流4主动上报使能"), "pnlE4");
    rows->addStretch(1);
}

void TFrmMainReportPane::AddRow(const char* boxName, const char* checkName, const QString& caption,
                                const char* panelName)
{
    auto* rows = static_cast<QVBoxLayout*>(FBody->layout());
    auto* box = new QFrame(FBody);
    box->setObjectName(QLatin1String(boxName));
    box->setFrameShape(QFrame::StyledPanel);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(8, 2, 8, 2);
    auto* check = new QCheckBox(caption, box);
    check->setObjectName(QLatin1String(checkName));
    check->setEnabled(false);
    line->addWidget(check);
    line->addStretch(1);
    rows->addWidget(box);
    if (panelName) {
        auto* panel = new QWidget(FBody);
        panel->setObjectName(QLatin1String(panelName));
        auto* l = new QVBoxLayout(panel);
        l->setContentsMargins(0, 0, 0, 0);
        rows->addWidget(panel);
    }
}

TFrmMainLogicPane::TFrmMainLogicPane(QWidget* parent) : QGroupBox(QStringLiteral("条件指令"), parent)
{
    setObjectName(QStringLiteral("cxGroupBoxCondition"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 4);
    outer->setSpacing(2);
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("RzPanelLogicHeader"));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(4, 0, 4, 0);
    h->setSpacing(4);
    static const struct {
        const char* name;
        const char* caption;
        int stretch;
    } columns[] = {
        {"cxLabelNo", "启用", 1},
        {"cxLabelCondition", "条件", 3},
        {"cxLabelInput", "输入寄存器", 2},
        {"cxLabelOutput", "输出寄存器", 2},
        {"cxLabelOutputAction", "输出动作", 2},
        {"cxLabelThreshold", "阈值(V/mA/℃)", 2},
        {"cxLabelReserved", "预留", 2},
    };
    for (const auto& c : columns) {
        auto* l = new QLabel(QString::fromUtf8(c.caption), header);
        l->setObjectName(QLatin1String(c.name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        h->addWidget(l, c.stretch);
    }
    h->addSpacing(60); // over the rows' "设置" buttons
    outer->addWidget(header);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("cxScrollBox1"));
    FScroll->setWidgetResizable(true);
    FScroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(FScroll);
    body->setObjectName(QStringLiteral("cxScrollBox1Body"));
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addStretch(1);
    FScroll->setWidget(body);
    outer->addWidget(FScroll, 1);
}
