#include "ui/FrameLogicCmd.h"

#include "app/ResCatalogue.h"
#include "app/ResourceStrings.h"
#include "device/DeviceCore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString ItemText(const LogicCodec::TLogicItem& item)
{
    TRes id = TRes::Count;
    if (!item.resKey.isEmpty() && FindRes(item.resKey, &id))
        return ResStr(id);
    return item.text;
}

void Fill(QComboBox* box, const QVector<LogicCodec::TLogicItem>& items)
{
    const QSignalBlocker block(box);
    const int at = box->currentIndex();
    box->clear();
    for (const auto& i : items)
        box->addItem(ItemText(i));
    box->setCurrentIndex(at < box->count() ? at : -1);
}

void Select(QComboBox* box, int index)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace

TFrameLogicCmd::TFrameLogicCmd(int index, TDeviceCore* core, std::function<void(const QString&)> notANumber,
                               QWidget* parent)
    : QFrame(parent), FIndex(index), FCore(core), FNotANumber(std::move(notANumber))
{
    setObjectName(QStringLiteral("C%1").arg(index));
    setFixedHeight(34);
    setMinimumWidth(670);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(4, 2, 4, 2);
    h->setSpacing(4);
    cxLabel1 = new QLabel(QStringLiteral("111"), this);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cxLabel1->hide();
    cxCheckBoxEnable = new QCheckBox(this);
    cxCheckBoxEnable->setObjectName(QStringLiteral("cxCheckBoxEnable"));
    cxComboBoxCondition = new QComboBox(this);
    cxComboBoxCondition->setObjectName(QStringLiteral("cxComboBoxCondition"));
    cxComboBoxInput = new QComboBox(this);
    cxComboBoxInput->setObjectName(QStringLiteral("cxComboBoxInput"));
    cxComboBoxOutput = new QComboBox(this);
    cxComboBoxOutput->setObjectName(QStringLiteral("cxComboBoxOutput"));
    cxComboBoxOutputAction = new QComboBox(this);
    cxComboBoxOutputAction->setObjectName(QStringLiteral("cxComboBoxOutputAction"));
    cxTextEditThreshold = new QLineEdit(this);
    cxTextEditThreshold->setObjectName(QStringLiteral("cxTextEditThreshold"));
    cxTextEditReserved = new QLineEdit(this);
    cxTextEditReserved->setObjectName(QStringLiteral("cxTextEditReserved"));
    cxButtonLogic = new QPushButton(QStringLiteral("设置"), this);
    cxButtonLogic->setObjectName(QStringLiteral("cxButtonLogic"));
    cxButtonLogic->setFixedWidth(56);
    h->addWidget(cxCheckBoxEnable, 1);
    h->addWidget(cxComboBoxCondition, 3);
    h->addWidget(cxComboBoxInput, 2);
    h->addWidget(cxComboBoxOutput, 2);
    h->addWidget(cxComboBoxOutputAction, 2);
    h->addWidget(cxTextEditThreshold, 2);
    h->addWidget(cxTextEditReserved, 2);
    h->addWidget(cxButtonLogic);
    Retranslate();

    TLogicRowsState& rows = FCore->Logic();
    connect(cxComboBoxCondition, &QComboBox::currentIndexChanged, this, [this, &rows](int i) {
        Take();
        rows.ConditionChanged(FIndex, i);
        Refresh();
    });
    connect(cxCheckBoxEnable, &QCheckBox::clicked, this, [this, &rows](bool on) {
        Take();
        // The release comes before the box's own change: clearing writes the zeros.
        if (!on) {
            rows.Row(FIndex).enabled = true;
            FCore->LogicEnableMouseUp(FIndex);
        }
        rows.LogicEnableClick(FIndex, on);
        Refresh();
    });
    connect(cxButtonLogic, &QPushButton::clicked, this, [this] {
        Take();
        const TWriteOutcome o = FCore->LogicSetClick(FIndex);
        if (o.kind == TWriteOutcome::NotANumber && FNotANumber)
            FNotANumber(o.text);
    });
}

TLogicRowsState::TRow& TFrameLogicCmd::Row()
{
    return FCore->Logic().Row(FIndex);
}

void TFrameLogicCmd::Take()
{
    TLogicRowsState::TRow& r = Row();
    r.input = cxComboBoxInput->currentIndex();
    r.output = cxComboBoxOutput->currentIndex();
    r.action = cxComboBoxOutputAction->currentIndex();
    r.threshold = cxTextEditThreshold->text();
    r.reserved = cxTextEditReserved->text();
}

void TFrameLogicCmd::Retranslate()
{
    cxButtonLogic->setText(ResStr(TRes::resCptButtonLogicSet));
    const int model = FCore->Logic().Model();
    Fill(cxComboBoxCondition, LogicCodec::Conditions(model));
    Fill(cxComboBoxOutputAction, LogicCodec::Actions());
    QVector<LogicCodec::TLogicItem> outputs;
    for (int k = 1; k <= LogicCodec::OutputCount(model); ++k)
        outputs.append({QString(), QStringLiteral("DO-%1").arg(k), quint8(k - 1), LogicCodec::tkNone});
    Fill(cxComboBoxOutput, outputs);
    Fill(cxComboBoxInput, Row().inputs);
}

void TFrameLogicCmd::Refresh()
{
    const TLogicRowsState::TRow& r = Row();
    Fill(cxComboBoxInput, r.inputs);
    Select(cxComboBoxCondition, r.condition);
    Select(cxComboBoxInput, r.input);
    Select(cxComboBoxOutput, r.output);
    Select(cxComboBoxOutputAction, r.action);
    {
        const QSignalBlocker block(cxCheckBoxEnable);
        cxCheckBoxEnable->setChecked(r.enabled);
    }
    cxTextEditThreshold->setText(r.threshold);
    cxTextEditReserved->setText(r.reserved);
    cxComboBoxCondition->setEnabled(r.listsEnabled);
    cxComboBoxInput->setEnabled(r.listsEnabled);
    cxComboBoxOutput->setEnabled(r.listsEnabled);
    cxComboBoxOutputAction->setEnabled(r.actionEnabled);
    cxTextEditThreshold->setEnabled(r.thresholdEnabled);
    cxTextEditReserved->setEnabled(r.listsEnabled);
}
