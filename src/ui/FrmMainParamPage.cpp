/*
 * Lays out the parameter page and fits its grid and lower panes to the chosen model. The
 * constructor creates the grid's categories and rows from GridCatalog; ShowGrid and ShowRow later
 * address them by name to set visibility and values from a TGridModel. The height of the lower
 * splitter part goes through SetSplitterHeight, whether it comes from the start value, a layout or
 * the check box. The check box handler works that height out from FModel, so SetModel has to come
 * before a click.
 */
#include "ui/FrmMainParamPage.h"

#include "app/ResourceStrings.h"
#include "device/GridModel.h"
#include "device/LogicRowsState.h"
#include "device/ModelLayout.h"
#include "ui/FrmMainReportPane.h"
#include "ui/VerticalGrid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
// A command button at least 76 pixels wide and never narrower than its caption, in
// whichever language it is shown: a fixed minimum would let the layout cut a longer
// caption ("estore Defaul").
class TCommandButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override { return AtLeast(QPushButton::sizeHint()); }
    // Uses the full size hint as the minimum, so the layout cannot squeeze the button: a caption
    // needing 120 pixels keeps 120, one needing 50 gets 76.
    QSize minimumSizeHint() const override { return AtLeast(QPushButton::sizeHint()); }

private:
    static QSize AtLeast(QSize s) { return {qMax(s.width(), 76), s.height()}; }
};

QPushButton* CommandButton(QWidget* owner, const char* name, const QString& caption)
{
    auto* b = new TCommandButton(caption, owner);
    b->setObjectName(QLatin1String(name));
    // Keeps Enter from pressing the button as an automatic default inside a dialog.
    b->setAutoDefault(false);
    return b;
}
} // namespace

TFrmMainParamPage::TFrmMainParamPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cxTabSheet2"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->setSpacing(4);

    cxGroupBoxGridParam = new QGroupBox(QStringLiteral("参数区"), this);
    cxGroupBoxGridParam->setObjectName(QStringLiteral("cxGroupBoxGridParam"));
    auto* box = new QVBoxLayout(cxGroupBoxGridParam);
    box->setContentsMargins(4, 4, 4, 4);
    box->setSpacing(4);

    RzToolbarParams = new QFrame(cxGroupBoxGridParam);
    RzToolbarParams->setObjectName(QStringLiteral("RzToolbarParams"));
    // Two rows: the module commands with the module's clock, then the configuration
    // files and the logic switch; one row is too narrow for the English captions.
    auto* rows = new QVBoxLayout(RzToolbarParams);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    auto* files = new QHBoxLayout;
    files->setSpacing(6);
    rows->addLayout(bar);
    rows->addLayout(files);
    cxButtonRestart = CommandButton(RzToolbarParams, "cxButtonRestart", QStringLiteral("重   启"));
    cxButtonReset = CommandButton(RzToolbarParams, "cxButtonReset", QStringLiteral("恢复出厂"));
    // The gap is a widget rather than layout spacing, so it can be hidden together with a button.
    RzSpacerReset = new QWidget(RzToolbarParams);
    RzSpacerReset->setObjectName(QStringLiteral("RzSpacerReset"));
    RzSpacerReset->setFixedWidth(6);
    cxButtonRestore = CommandButton(RzToolbarParams, "cxButtonRestore", QStringLiteral("恢复默认设置"));
    cxButtonSet = CommandButton(RzToolbarParams, "cxButtonSet", QStringLiteral("设为默认"));
    cxButtonModbus = CommandButton(RzToolbarParams, "cxButtonModbus", QStringLiteral("修改modbus地址"));
    cxButtonTiming = CommandButton(RzToolbarParams, "cxButtonTiming", QStringLiteral("校   时"));
    // Hidden widgets take no room in a box layout, so the bar closes up over these two although
    // they are added below.
    cxButtonSet->hide();
    cxButtonModbus->hide();
    cxLabelDateTime = new QLabel(RzToolbarParams);
    cxLabelDateTime->setObjectName(QStringLiteral("cxLabelDateTime"));
    cxLabelDateTime->setMinimumWidth(150);
    cxCheckBoxCondition = new QCheckBox(QStringLiteral("条件指令"), RzToolbarParams);
    cxCheckBoxCondition->setObjectName(QStringLiteral("cxCheckBoxCondition"));
    cxCheckBoxCondition->hide();
    // The list order is the order on the bar from left to right. The casts give the list one
    // element type, without which it would not compile.
    for (QWidget* w : {static_cast<QWidget*>(cxButtonRestart), static_cast<QWidget*>(cxButtonReset), RzSpacerReset,
                       static_cast<QWidget*>(cxButtonRestore), static_cast<QWidget*>(cxButtonSet),
                       static_cast<QWidget*>(cxButtonModbus), static_cast<QWidget*>(cxButtonTiming),
                       static_cast<QWidget*>(cxLabelDateTime)})
        bar->addWidget(w);
    bar->addStretch(1);
    cxButtonSaveConfig = CommandButton(RzToolbarParams, "cxButtonSaveConfig", OwnResStr(TOwnRes::resCptSaveConfig));
    cxButtonLoadConfig = CommandButton(RzToolbarParams, "cxButtonLoadConfig", OwnResStr(TOwnRes::resCptLoadConfig));
    files->addWidget(cxButtonSaveConfig);
    files->addWidget(cxButtonLoadConfig);
    // The stretch stands between the file buttons and the check box, which pushes the box to the
    // right edge.
    files->addStretch(1);
    files->addWidget(cxCheckBoxCondition);
    box->addWidget(RzToolbarParams);

    cxSplitter2 = new QSplitter(Qt::Vertical, cxGroupBoxGridParam);
    cxSplitter2->setObjectName(QStringLiteral("cxSplitter2"));
    cxSplitter2->setChildrenCollapsible(false); // it can be dragged, never collapsed
    cxSplitter2->setHandleWidth(5);
    cxVerticalGridParams = new TVerticalGrid(cxSplitter2);
    cxVerticalGridParams->setObjectName(QStringLiteral("cxVerticalGridParams"));
    // Categories go in before the rows, as each row names the category it belongs to.
    for (const TGridCategoryDef& c : GridCatalog::Categories())
        cxVerticalGridParams->AddCategory(QLatin1String(c.name), QString::fromUtf8(c.caption));
    for (const TGridRowDef& r : GridCatalog::Rows()) {
        QStringList captions;
        for (const char* c : r.captions)
            captions.append(QString::fromUtf8(c));
        cxVerticalGridParams->AddMultiEditorRow(QLatin1String(r.name), QLatin1String(r.category), captions, r.kinds);
        // This is only the starting visibility; ShowGrid replaces it for every row the grid model
        // holds.
        if (r.hiddenAtDesign)
            cxVerticalGridParams->SetRowVisible(QLatin1String(r.name), false);
    }
    RzSplitter1 = new QSplitter(Qt::Vertical, cxSplitter2);
    RzSplitter1->setObjectName(QStringLiteral("RzSplitter1"));
    RzSplitter1->setChildrenCollapsible(false);
    cxGroupBoxCondition = new TFrmMainLogicPane(RzSplitter1);
    // Starts hidden to agree with the check box, which starts unchecked.
    cxGroupBoxCondition->hide();
    cxGroupBoxReportParam = new TFrmMainReportPane(RzSplitter1);
    // The order matters: index 0 is the grid and index 1 the lower part, for the stretch factors
    // here and for the sizes in SetSplitterHeight. Extra height goes to the grid.
    cxSplitter2->addWidget(cxVerticalGridParams);
    cxSplitter2->addWidget(RzSplitter1);
    cxSplitter2->setStretchFactor(0, 1);
    cxSplitter2->setStretchFactor(1, 0);
    box->addWidget(cxSplitter2, 1);
    page->addWidget(cxGroupBoxGridParam, 1);

    // The clicked signal, unlike toggled, is not sent by setChecked, so setting the box from code
    // leaves the panel and the height alone.
    connect(cxCheckBoxCondition, &QCheckBox::clicked, this, &TFrmMainParamPage::cxCheckBoxConditionClick);
    SetSplitterHeight(FSplitterHeight);
}

// Categories are walked through the catalogue and rows through the model, so a catalogue row
// missing from the model keeps its visibility and values.
void TFrmMainParamPage::ShowGrid(const TGridModel& grid)
{
    for (const TGridCategoryDef& c : GridCatalog::Categories()) {
        const QString name = QLatin1String(c.name);
        cxVerticalGridParams->SetCategoryVisible(name, grid.CategoryVisible(name));
    }
    for (const auto& row : grid.Rows()) {
        cxVerticalGridParams->SetRowVisible(row->Name(), row->Visible());
        ShowRow(*row);
    }
}

// Writes only as many values as both sides have: three values for a row with two editors fill two.
// Visibility is left to ShowGrid.
void TFrmMainParamPage::ShowRow(const TGridRow& row)
{
    const QString name = row.Name();
    for (int i = 0; i < row.EditorCount() && i < cxVerticalGridParams->EditorCount(name); ++i)
        cxVerticalGridParams->SetEditorValue(name, i, row.Value(i));
}

void TFrmMainParamPage::SetSplitterHeight(int height)
{
    FSplitterHeight = height;
    // The minimum never exceeds the requested height: 113 gives a minimum of 40, while 20 gives
    // 20.
    RzSplitter1->setMinimumHeight(qMin(height, 40));
    // Leaves the grid at least 120 in the sizes, even before the splitter has its real height.
    // With height 113, a splitter 600 high gives 487 and 113; one 100 high gives 120 and 113,
    // which QSplitter then fits to the room it has.
    const int total = qMax(cxSplitter2->height(), height + 120);
    cxSplitter2->setSizes({total - height, height});
}

// Visibility is settled first, then the layout's height replaces the stored one.
void TFrmMainParamPage::ApplySplitterLayout(const TLayout& layout)
{
    cxGroupBoxCondition->setVisible(layout.Visible(QStringLiteral("RzSplitter1:Upper"), false));
    cxGroupBoxReportParam->setVisible(layout.Visible(QStringLiteral("RzSplitter1:Lower")));
    SetSplitterHeight(layout.splitterHeight);
}

void TFrmMainParamPage::cxCheckBoxConditionClick()
{
    // The box already holds its new state when clicked arrives, so this is the state to show, not
    // the one before the click.
    const bool show = cxCheckBoxCondition->isChecked();
    cxGroupBoxCondition->setVisible(show);
    // A model without the report pane gives the logic panel the splitter alone.
    SetSplitterHeight(TLogicRowsState::SplitterHeight(FModel, show));
}
