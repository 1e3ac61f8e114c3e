/*
 * Keeps one row of logic-command controls in step with the row state held by the device core. An
 * edit follows one path: Take() copies the controls into the state, a call on the core or its rows
 * acts on it, and Refresh() shows the result; the set button ends without a refresh. Lists and the
 * enable box are changed from code with their signals blocked, so showing a state is not mistaken
 * for a user's edit. Widths are measured in one method and applied in another, so that a caller
 * can combine the needs of several rows first.
 */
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
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

namespace {

// The translated resource wins; the item's own text is the fallback when it has no key or the key
// is not found.
QString ItemText(const LogicCodec::TLogicItem& item)
{
    // Only a starting value: it is read only after FindRes has reported success.
    TRes id = TRes::Count;
    if (!item.resKey.isEmpty() && FindRes(item.resKey, &id))
        return ResStr(id);
    return item.text;
}

// Replaces the items but keeps the selected position, not the selected text, since a language
// switch changes the texts and not their order. If position 3 was selected and the new list has 2
// items, the selection becomes -1 (none).
void Fill(QComboBox* box, const QVector<LogicCodec::TLogicItem>& items)
{
    // Clearing and refilling moves the current index. Unblocked, the condition list would run its
    // change handler halfway through the refill.
    const QSignalBlocker block(box);
    const int at = box->currentIndex();
    box->clear();
    for (const auto& i : items)
        box->addItem(ItemText(i));
    box->setCurrentIndex(at < box->count() ? at : -1);
}

// Texts of a list's items in the active language.
QStringList Texts(const QVector<LogicCodec::TLogicItem>& items)
{
    QStringList out;
    for (const auto& i : items)
        out.append(ItemText(i));
    return out;
}

// Gives 0 for an empty list, so the column then shrinks to the style's own minimum.
int WidestText(const QFontMetrics& fm, const QStringList& texts)
{
    int w = 0;
    for (const QString& t : texts)
        w = qMax(w, fm.horizontalAdvance(t));
    return w;
}

// A closed list wide enough for a text of `textWidth` pixels.
int ComboWidth(const QComboBox* box, int textWidth)
{
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    // The style adds its frame and arrow around the text, so the result follows the platform's
    // look and not a fixed allowance.
    return box->style()
        ->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(textWidth, box->fontMetrics().height()), box)
        .width();
}
int ComboWidth(const QComboBox* box, const QStringList& texts)
{
    return ComboWidth(box, WidestText(box->fontMetrics(), texts));
}

// A text box wide enough for `sample` with the cursor after it.
int LineEditWidth(const QLineEdit* e, const QString& sample)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    // A box without a frame must not be given room for one.
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QFontMetrics fm = e->fontMetrics();
    const QMargins tm = e->textMargins();
    // The box keeps 2 pixels on either side of its text and a cursor's width.
    const int w = fm.horizontalAdvance(sample) + 2 * 2 + 2 + tm.left() + tm.right();
    return e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(w, fm.height()), e).width();
}

// An index outside the list, such as 5 in a list of 4, clears the selection instead of leaving the
// previous item showing. Signals are blocked for the same reason as in Fill().
void Select(QComboBox* box, int index)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace

// The core must already have a row for this index, because Retranslate() reads it during
// construction, and it must outlive the frame, because the handlers keep a reference to its rows.
// The handlers are connected after the first fill.
TFrameLogicCmd::TFrameLogicCmd(int index, TDeviceCore* core, std::function<void(const QString&)> notANumber,
                               QWidget* parent)
    : QFrame(parent), FIndex(index), FCore(core), FNotANumber(std::move(notANumber))
{
    setObjectName(QStringLiteral("C%1").arg(index));
    setFixedHeight(34);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(ColumnMargin, 2, ColumnMargin, 2);
    h->setSpacing(ColumnSpacing);
    // Hidden and left out of the layout, so it takes no part in the column widths.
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
    // Retranslate() replaces this caption before the constructor ends.
    cxButtonLogic = new QPushButton(QStringLiteral("设置"), this);
    cxButtonLogic->setObjectName(QStringLiteral("cxButtonLogic"));
    // The layout order comes from Columns(), the same order that the width methods index by.
    for (QWidget* w : Columns())
        h->addWidget(w);
    h->addStretch(1);
    Retranslate();

    TLogicRowsState& rows = FCore->Logic();
    connect(cxComboBoxCondition, &QComboBox::currentIndexChanged, this, [this, &rows](int i) {
        // Take() has to come first: Refresh() rewrites every control from the row state, so values
        // typed but not yet stored would be lost.
        Take();
        rows.ConditionChanged(FIndex, i);
        Refresh();
    });
    // Uses clicked, which setChecked() does not emit, so only the user's own action gets here.
    connect(cxCheckBoxEnable, &QCheckBox::clicked, this, [this, &rows](bool on) {
        Take();
        // The release comes before the box's own change: clearing writes the zeros.
        if (!on) {
            // The row is still marked enabled while the release is handled; LogicEnableClick()
            // below then records the unticked state.
            rows.Row(FIndex).enabled = true;
            FCore->LogicEnableMouseUp(FIndex);
        }
        rows.LogicEnableClick(FIndex, on);
        Refresh();
    });
    // The row state is brought up to date first, because the core is given only the row's index. A
    // text that is not a number is passed to the callback, if one was supplied.
    connect(cxButtonLogic, &QPushButton::clicked, this, [this] {
        Take();
        const TWriteOutcome o = FCore->LogicSetClick(FIndex);
        if (o.kind == TWriteOutcome::NotANumber && FNotANumber)
            FNotANumber(o.text);
    });
}

// The order here must match the list returned by NeededColumnWidths(), since SetColumnWidths()
// pairs the two by position.
QList<QWidget*> TFrameLogicCmd::Columns() const
{
    return {cxCheckBoxEnable,       cxComboBoxCondition, cxComboBoxInput,    cxComboBoxOutput,
            cxComboBoxOutputAction, cxTextEditThreshold, cxTextEditReserved, cxButtonLogic};
}

QVector<int> TFrameLogicCmd::NeededColumnWidths() const
{
    const int model = FCore->Logic().Model();
    // Every input any condition offers, so that the column does not change with it.
    QStringList inputs;
    for (const auto& c : LogicCodec::Conditions(model))
        inputs += Texts(LogicCodec::Inputs(model, c.code));
    // Output names are numbered from 1 and are not translated.
    QStringList outputs;
    for (int k = 1; k <= LogicCodec::OutputCount(model); ++k)
        outputs.append(QStringLiteral("DO-%1").arg(k));
    // A long condition may be cut in the closed list (its drop-down shows it whole).
    const QFontMetrics fm = cxComboBoxCondition->fontMetrics();
    // The cap applies only to the longest text: shorter lists still get a narrower column.
    const int conditionText = qMin(WidestText(fm, Texts(LogicCodec::Conditions(model))),
                                   fm.horizontalAdvance(QStringLiteral("Backward direction")));
    // The last entry gives the button its text plus 16 pixels, but at least 56: a 30-pixel caption
    // gives 56, a 50-pixel one 66.
    return {cxCheckBoxEnable->sizeHint().width(), ComboWidth(cxComboBoxCondition, conditionText),
            ComboWidth(cxComboBoxInput, inputs), ComboWidth(cxComboBoxOutput, outputs),
            ComboWidth(cxComboBoxOutputAction, Texts(LogicCodec::Actions())),
            // Thresholds run from -100 (℃) to 200 with up to three decimals (19.999 mA);
            // 65535 is the largest reserved word.
            LineEditWidth(cxTextEditThreshold, QStringLiteral("-100.000")),
            LineEditWidth(cxTextEditReserved, QStringLiteral("65535")),
            qMax(56, cxButtonLogic->fontMetrics().horizontalAdvance(cxButtonLogic->text()) + 16)};
}

void TFrameLogicCmd::SetColumnWidths(const QVector<int>& widths)
{
    const QList<QWidget*> columns = Columns();
    // Margins and gaps come to 2 * 4 + 4 * 7 = 36 pixels, to which the widths are added. The
    // constants are the ones given to the layout, so the minimum width fits the row exactly.
    int total = 2 * ColumnMargin + ColumnSpacing * (ColumnCount - 1);
    for (int i = 0; i < ColumnCount && i < widths.size(); ++i) {
        columns[i]->setFixedWidth(widths[i]);
        total += widths[i];
    }
    setMinimumWidth(total);
}

TLogicRowsState::TRow& TFrameLogicCmd::Row()
{
    return FCore->Logic().Row(FIndex);
}

// Leaves out the condition and the enabled flag, which reach the state through their own handlers.
// Indexes are stored as they stand, with -1 for no selection, and texts are stored without being
// checked.
void TFrameLogicCmd::Take()
{
    TLogicRowsState::TRow& r = Row();
    r.input = cxComboBoxInput->currentIndex();
    r.output = cxComboBoxOutput->currentIndex();
    r.action = cxComboBoxOutputAction->currentIndex();
    r.threshold = cxTextEditThreshold->text();
    r.reserved = cxTextEditReserved->text();
}

// Refills the lists for the current model and language and keeps selections by position. It does
// not touch the threshold and reserved texts, so unsaved typing survives a language switch.
void TFrameLogicCmd::Retranslate()
{
    cxButtonLogic->setText(ResStr(TRes::resCptButtonLogicSet));
    const int model = FCore->Logic().Model();
    Fill(cxComboBoxCondition, LogicCodec::Conditions(model));
    Fill(cxComboBoxOutputAction, LogicCodec::Actions());
    // Outputs are built here as items so that Fill() can take them: DO-1 carries code 0, DO-2 code
    // 1. Fill() uses only the text.
    QVector<LogicCodec::TLogicItem> outputs;
    for (int k = 1; k <= LogicCodec::OutputCount(model); ++k)
        outputs.append({QString(), QStringLiteral("DO-%1").arg(k), quint8(k - 1), LogicCodec::tkNone});
    Fill(cxComboBoxOutput, outputs);
    Fill(cxComboBoxInput, Row().inputs);
}

// Overwrites every control with the row state, so any edit worth keeping must go through Take()
// beforehand.
void TFrameLogicCmd::Refresh()
{
    const TLogicRowsState::TRow& r = Row();
    // The inputs on offer belong to the row's condition, so the list is refilled before its index
    // is selected; otherwise the index would be checked against the old list.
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
