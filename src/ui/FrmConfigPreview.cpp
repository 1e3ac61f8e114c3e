/*
 * Shows a configuration plan as a table of ticked changes and decides whether it may be written.
 * The constructor turns the plan into rows once; after that the check marks in the table are the
 * only record of the user's choice, read back by Chosen(). Each tick re-evaluates the write
 * button, which needs at least one ticked row and a plan without refusals. The dialog itself
 * writes nothing: accepting only closes it.
 */
#include "ui/FrmConfigPreview.h"

#include "app/ResourceStrings.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// cCount is the number of columns, so it must stay last.
enum TColumn { cSetting, cModule, cFile, cCount };
// Holds the bare setting name, because the visible text may have a caption in front of it.
constexpr int NameRole = Qt::UserRole;
} // namespace

TFrmConfigPreview::TFrmConfigPreview(const TConfigPlan& plan, const QString& fileName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmConfigPreview"));
    setWindowTitle(OwnResStr(TOwnRes::resCptConfigPreview).arg(QFileInfo(fileName).fileName()));
    resize(760, 420);
    auto* layout = new QVBoxLayout(this);

    cxLabelConfigSummary = new QLabel(this);
    cxLabelConfigSummary->setObjectName(QStringLiteral("cxLabelConfigSummary"));
    cxLabelConfigSummary->setWordWrap(true);
    // Plain text keeps any markup characters in a plan's error from being interpreted as
    // formatting.
    cxLabelConfigSummary->setTextFormat(Qt::PlainText);
    layout->addWidget(cxLabelConfigSummary);

    cxGridConfigPreview = new QTableWidget(0, cCount, this);
    cxGridConfigPreview->setObjectName(QStringLiteral("cxGridConfigPreview"));
    cxGridConfigPreview->setHorizontalHeaderLabels({OwnResStr(TOwnRes::resCptConfigSetting),
                                                    OwnResStr(TOwnRes::resCptConfigModule),
                                                    OwnResStr(TOwnRes::resCptConfigFile)});
    cxGridConfigPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGridConfigPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridConfigPreview->verticalHeader()->hide();
    cxGridConfigPreview->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(cxGridConfigPreview, 1);

    // Adds one row. `ticked` has three meanings: true or false gives a tick box in that state, and
    // no value gives a row that cannot be ticked.
    auto addRow = [this](const QString& name, const QString& caption, const QString& oldText, const QString& newText,
                         std::optional<bool> ticked) {
        const int r = cxGridConfigPreview->rowCount();
        cxGridConfigPreview->insertRow(r);
        // A caption "Speed" for the name "Baud" is shown as "Speed (Baud)"; an empty caption, or
        // one equal to the name, leaves the name alone.
        auto* setting = new QTableWidgetItem(
            caption.isEmpty() || caption == name ? name : QStringLiteral("%1 (%2)").arg(caption, name));
        setting->setData(NameRole, name);
        setting->setToolTip(name);
        if (ticked) {
            setting->setFlags(setting->flags() | Qt::ItemIsUserCheckable);
            setting->setCheckState(*ticked ? Qt::Checked : Qt::Unchecked);
        } else {
            // Without the checkable flag Chosen() passes over the row, and without the enabled
            // flag it is shown greyed.
            setting->setFlags(setting->flags() & ~Qt::ItemIsUserCheckable & ~Qt::ItemIsEnabled);
        }
        cxGridConfigPreview->setItem(r, cSetting, setting);
        cxGridConfigPreview->setItem(r, cModule, new QTableWidgetItem(oldText));
        cxGridConfigPreview->setItem(r, cFile, new QTableWidgetItem(newText));
    };
    // Changes come before refusals, which fixes the order that RowNames() returns.
    for (const TConfigChange& c : plan.changes)
        addRow(c.name, c.caption, c.oldText, c.newText, !c.identity);
    // A refused setting has no module value to show; the reason takes the place of the new value.
    for (const TConfigRefusal& r : plan.refused)
        addRow(r.name, QString(), QString(), OwnResStr(TOwnRes::resCptConfigRefused).arg(r.reason), std::nullopt);
    cxGridConfigPreview->resizeColumnsToContents();

    QString summary = OwnResStr(TOwnRes::resCptConfigSummary).arg(plan.changes.size()).arg(plan.unchanged.size());
    // An error replaces the counts altogether.
    if (!plan.error.isEmpty())
        summary = plan.error;
    cxLabelConfigSummary->setText(summary);

    cxButtonsConfigPreview = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    cxButtonsConfigPreview->setObjectName(QStringLiteral("cxButtonsConfigPreview"));
    // The standard Ok button serves as the write button, so its click arrives as accepted. The
    // refusal state is kept on it as a property, set once here and read by UpdateWriteButton().
    QPushButton* write = cxButtonsConfigPreview->button(QDialogButtonBox::Ok);
    write->setObjectName(QStringLiteral("cxButtonConfigWrite"));
    write->setText(OwnResStr(TOwnRes::resCptConfigWrite));
    cxButtonsConfigPreview->button(QDialogButtonBox::Cancel)->setText(OwnResStr(TOwnRes::resCptConfigCancel));
    // A refused value blocks the whole file: nothing is half-written.
    write->setProperty("blocked", plan.Refused());
    layout->addWidget(cxButtonsConfigPreview);
    connect(cxButtonsConfigPreview, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(cxButtonsConfigPreview, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only after the rows are filled and the button exists: itemChanged also fires while
    // items are being set up, and the slot uses the button box. The direct call that follows sets
    // the first state.
    connect(cxGridConfigPreview, &QTableWidget::itemChanged, this, &TFrmConfigPreview::UpdateWriteButton);
    UpdateWriteButton();
}

// Returns setting names, not row numbers or captions. The set is unordered and is empty when
// nothing is ticked.
QSet<QString> TFrmConfigPreview::Chosen() const
{
    QSet<QString> out;
    for (int r = 0; r < cxGridConfigPreview->rowCount(); ++r) {
        const QTableWidgetItem* item = cxGridConfigPreview->item(r, cSetting);
        if (item && (item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked)
            out.insert(item->data(NameRole).toString());
    }
    return out;
}

// Lists refused rows too, ticked or not. It relies on addRow having given every row a setting
// item.
QStringList TFrmConfigPreview::RowNames() const
{
    QStringList out;
    for (int r = 0; r < cxGridConfigPreview->rowCount(); ++r)
        out << cxGridConfigPreview->item(r, cSetting)->data(NameRole).toString();
    return out;
}

// A refusal keeps the button disabled whatever is ticked. Otherwise unticking the last row
// disables it and ticking one enables it again.
void TFrmConfigPreview::UpdateWriteButton()
{
    QPushButton* write = cxButtonsConfigPreview->button(QDialogButtonBox::Ok);
    write->setEnabled(!write->property("blocked").toBool() && !Chosen().isEmpty());
}
