/*
 * Builds one panel of report settings and moves its state between the widgets and a TPanel record.
 * The same constructor serves the temperature panel and the analog ones: the channel and the kind
 * choose object names, captions and range hints. Show writes a whole record into the widgets,
 * while Take reads back only the three texts. The panel itself applies no rule about which fields
 * are enabled; it follows the flags in the record.
 */
#include "ui/ReportPanel.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Channel 0 takes the fixed name. Otherwise the channel fills the pattern, and voltage adds a "V"
// to keep the names of the two kinds apart: "rbAI%1ChangeReport" for channel 2 gives
// "rbAI2ChangeReport" for current and "rbAI2ChangeReportV" for voltage.
QString Name(int channel, bool isCurrent, const char* tempName, const char* pattern)
{
    if (channel == 0)
        return QLatin1String(tempName);
    return QString::fromLatin1(pattern).arg(channel) + (isCurrent ? QString() : QStringLiteral("V"));
}

// The row is returned without a closing stretch. Box adds one itself, but after the radio buttons
// the caller has to, or they would spread over the width.
QHBoxLayout* Row(QVBoxLayout* rows, QWidget* parent, const QString& labelName, const QString& caption)
{
    auto* line = new QHBoxLayout;
    line->setContentsMargins(24, 0, 8, 0);
    auto* label = new QLabel(caption, parent);
    label->setObjectName(labelName);
    label->setMinimumWidth(150);
    line->addWidget(label);
    rows->addLayout(line);
    return line;
}

QRadioButton* Radio(QHBoxLayout* line, QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QRadioButton(caption, parent);
    b->setObjectName(name);
    line->addWidget(b);
    return b;
}

// The validator limits the characters only, not the range or the form: an empty box or "1.2.3"
// passes it, and a comma is accepted as well. It is owned by the box and goes with it.
QLineEdit* Box(QHBoxLayout* line, QWidget* parent, const QString& name, const QString& hint, bool minus)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setPlaceholderText(hint);
    e->setToolTip(hint);
    e->setMaximumWidth(120);
    // Digits and the decimal point; a leading "-" in the temperature range boxes.
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(minus ? QStringLiteral("-?[0-9.,]*") : QStringLiteral("[0-9.,]*")), e));
    line->addWidget(e);
    line->addStretch(1);
    return e;
}

} // namespace

TReportPanel::TReportPanel(int ch, bool current, QWidget* parent) : QWidget(parent), channel(ch), isCurrent(current)
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 4);
    rows->setSpacing(2);
    // Prefix of the analog captions: channel 2 of the current kind gives "电流2", so its first row
    // reads "电流2上报类型".
    const QString what = ch == 0 ? QString() : QStringLiteral("%1%2").arg(current ? "电流" : "电压").arg(ch);
    const auto caption = [&](const char* temp, const char* analog) {
        return ch == 0 ? QString::fromUtf8(temp) : what + QString::fromUtf8(analog);
    };
    // Temperature is chosen here because KindOf tells only current from voltage and does not look
    // at the channel.
    const QString hint = ReportCodec::RangeHint(ch == 0 ? ReportCodec::rkTemperature : KindOf());

    QHBoxLayout* line = Row(rows, this, Name(ch, current, "cxLabelTemReportType", "cxlblAI%1ReportType"),
                            caption("温度上报类型", "上报类型"));
    change = Radio(line, this, Name(ch, current, "rbChangeReport", "rbAI%1ChangeReport"), QStringLiteral("变化量上报"));
    range = Radio(line, this, Name(ch, current, "rbRangeReport", "rbAI%1RangeReport"), QStringLiteral("范围上报"));
    line->addStretch(1);

    line = Row(rows, this, Name(ch, current, "cxLabelTemChangeValue", "cxlblAI%1ChangeValue"),
               caption("温度变化值", "变化值"));
    // For temperature the change has a hint of its own, separate from that of the lowest and
    // highest values; analog channels use one hint for all three boxes.
    changeBox = Box(line, this, Name(ch, current, "cxtxtdtTemChangeValue", "cxtxtdtAI%1ChangeValue"),
                    ch == 0 ? ReportCodec::RangeHint(ReportCodec::rkTempChange) : hint, false);

    line = Row(rows, this, Name(ch, current, "cxlblTemReportControl", "cxlblAI%1ReportControl"),
               caption("温度上报触发条件", "上报触发条件"));
    inside = Radio(line, this, Name(ch, current, "rbInRange", "rbInRangeAI%1"), QStringLiteral("范围内上报"));
    outside = Radio(line, this, Name(ch, current, "rbOutRange", "rbOutRangeAI%1"), QStringLiteral("范围外上报"));
    timed = Radio(line, this, Name(ch, current, "rbTimingReport", "rbTimingReportAI%1"), QStringLiteral("定时上报"));
    timed->hide(); // a trigger the module knows but the pane never offers
    line->addStretch(1);

    line = Row(rows, this, Name(ch, current, "cxlblLowestTemp", "cxlblLowestAI%1"), caption("最低温度值", "最低值"));
    lowest = Box(line, this, Name(ch, current, "cxtxtdtLowestTemp", "cxtxtdtLowestAI%1"), hint, ch == 0);
    line = Row(rows, this, Name(ch, current, "cxlblHighestTemp", "cxlblHighestAI%1"), caption("最高温度值", "最高值"));
    highest = Box(line, this, Name(ch, current, "cxtxtdtHighestTemp", "cxtxtdtHighestAI%1"), hint, ch == 0);

    // All the radio buttons share this panel as parent, and Qt would treat them as one exclusive
    // set. The two groups let a type and a trigger be checked at the same time.
    FType = new QButtonGroup(this);
    FType->addButton(change);
    FType->addButton(range);
    FTrigger = new QButtonGroup(this);
    FTrigger->addButton(inside);
    FTrigger->addButton(outside);
    FTrigger->addButton(timed);
}

ReportCodec::TReportKind TReportPanel::KindOf() const
{
    return isCurrent ? ReportCodec::rkCurrent : ReportCodec::rkVoltage;
}

void TReportPanel::Show(const TReportPaneState::TPanel& p)
{
    const QSignalBlocker b1(change), b2(range), b3(inside), b4(outside), b5(changeBox), b6(lowest), b7(highest);
    // A group shows "none selected" only while it is not exclusive.
    FType->setExclusive(false);
    // A type that is neither of the two leaves both buttons unchecked.
    change->setChecked(p.type == ReportCodec::rtChange);
    range->setChecked(p.type == ReportCodec::rtRange);
    FType->setExclusive(true);
    FTrigger->setExclusive(false);
    inside->setChecked(p.trigger == ReportCodec::tmInside);
    outside->setChecked(p.trigger == ReportCodec::tmOutside);
    // The hidden button still takes the state, so a timed trigger shows as neither of the two
    // visible buttons checked.
    timed->setChecked(p.trigger == ReportCodec::tmTimed);
    FTrigger->setExclusive(true);
    // Setting a text moves the cursor to the end and clears the undo history, so an equal text is
    // left alone and the user can type on while the state is shown again.
    if (changeBox->text() != p.change)
        changeBox->setText(p.change);
    if (lowest->text() != p.lowest)
        lowest->setText(p.lowest);
    if (highest->text() != p.highest)
        highest->setText(p.highest);
    change->setEnabled(p.typeEnabled);
    range->setEnabled(p.typeEnabled);
    changeBox->setEnabled(p.changeEnabled);
    for (QWidget* w : {static_cast<QWidget*>(inside), static_cast<QWidget*>(outside), static_cast<QWidget*>(lowest),
                       static_cast<QWidget*>(highest)})
        w->setEnabled(p.rangeEnabled);
}

// Type, trigger and the enabled flags in the record stay as they were.
void TReportPanel::Take(TReportPaneState::TPanel& p) const
{
    p.change = changeBox->text();
    p.lowest = lowest->text();
    p.highest = highest->text();
}
