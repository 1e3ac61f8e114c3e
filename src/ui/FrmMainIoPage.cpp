/*
 * Builds the IO page once, with its instruments in the unknown state, and afterwards repaints them
 * from a TIoPanelState. ApplyLooks turns the model layout into inactive flags, which the Show
 * methods for LEDs, switches, meters and thermometers consult on each repaint, so a layout has to
 * be applied before the painting that should respect it. Values flow from the state into the
 * widgets, while switch actions leave the page as signals carrying the switch number. Object names
 * tie the instruments to the layout and the information labels to the state.
 */
#include "ui/FrmMainIoPage.h"

#include "app/ResourceStrings.h"
#include "device/IoPanelState.h"
#include "model/ModelLayout.h"
#include "ui/Ab120Meter.h"
#include "ui/AbLed.h"
#include "ui/AbThermometer.h"
#include "ui/AbToggleSwitch.h"
#include "ui/DxToggleSwitch.h"
#include "ui/InstrumentLooks.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The object name is also the key under which ShowInfo looks up the label's value, so renaming a
// label cuts it off from its data.
QLabel* InfoLabel(QWidget* owner, const char* name, const QString& text)
{
    auto* l = new QLabel(text, owner);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText); // a device name is shown as it is
    l->setMinimumWidth(40);
    return l;
}

// Builds a status integer with just the given bit set: bit 2 on gives 4, and off gives 0 whatever
// the bit.
int StatusOf(int bit, bool on)
{
    return on ? (1 << bit) : 0;
}

// Unknown wins over stale: a value that was never read is vsUnknown even when its stale flag is
// set.
TValueState StateOf(bool known, bool stale)
{
    return !known ? vsUnknown : stale ? vsStale : vsLive;
}

// What a state means, for the tooltip; nothing on an instrument the model lacks, which
// has no value to explain.
QString StateTip(TValueState state, bool inactive)
{
    // The empty string also clears a tooltip left from an earlier state, since the callers set the
    // result on every repaint.
    if (inactive || state == vsLive)
        return QString();
    return OwnResStr(state == vsUnknown ? TOwnRes::resHintValueUnknown : TOwnRes::resHintValueStale);
}
} // namespace

QFrame* TFrmMainIoPage::MakePanel(const char* name)
{
    auto* f = new QFrame(this);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Plain);
    // RzPanel5 lies over RzPanel1 in one grid cell; the filled background keeps the LEDs beneath
    // from showing through.
    f->setAutoFillBackground(true);
    return f;
}

TFrmMainIoPage::TFrmMainIoPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cxTabSheet1"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->setSpacing(5);

    // Module information.
    cxGroupBox3 = new QGroupBox(QStringLiteral("模块信息"), this);
    cxGroupBox3->setObjectName(QStringLiteral("cxGroupBox3"));
    auto* info = new QGridLayout(cxGroupBox3);
    info->setContentsMargins(8, 4, 8, 6);
    info->setHorizontalSpacing(12);
    info->setVerticalSpacing(3);
    // The captions have to be stored before the labels are made, because three of the labels take
    // their first text from these fields.
    SetInfoCaptions(QStringLiteral("设备名称:"), QStringLiteral("MCU软件版本:"), QStringLiteral("MCU硬件版本:"));
    cxLabel3 = InfoLabel(cxGroupBox3, "cxLabel3", FNameCaption);
    cxLabel1 = InfoLabel(cxGroupBox3, "cxLabel1", FSoftwareCaption);
    cxLabel24 = InfoLabel(cxGroupBox3, "cxLabel24", QStringLiteral("MAC:"));
    cxLabel6 = InfoLabel(cxGroupBox3, "cxLabel6", FHardwareCaption);
    cxLabel4 = InfoLabel(cxGroupBox3, "cxLabel4", QStringLiteral("设备类型:"));
    cxLabel5 = InfoLabel(cxGroupBox3, "cxLabel5", QStringLiteral("云平台ID:"));
    // These two labels are in no layout; left visible, they would sit unplaced in the corner of
    // the group box, over its other contents.
    cxLabel4->hide();
    cxLabel5->hide();
    auto* line1 = new QHBoxLayout;
    line1->setSpacing(12);
    line1->addWidget(cxLabel3, 1);
    line1->addWidget(cxLabel1, 1);
    auto* line2 = new QHBoxLayout;
    line2->setSpacing(12);
    line2->addWidget(cxLabel24, 0);
    line2->addWidget(cxLabel6, 0);
    line2->addStretch(1);
    cxLabel24->setFixedWidth(214);
    SetLabel6Width(554);
    info->addLayout(line1, 0, 0);
    info->addLayout(line2, 1, 0);
    dxToggleSwitch1 = new TDxToggleSwitch(cxGroupBox3);
    dxToggleSwitch1->setObjectName(QStringLiteral("dxToggleSwitch1"));
    dxToggleSwitch1->setText(QStringLiteral("自动刷新"));
    // The switch spans both information lines, and the stretch on column 0 keeps it at the right
    // edge.
    info->addWidget(dxToggleSwitch1, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    info->setColumnStretch(0, 1);
    cxGroupBox3->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    page->addWidget(cxGroupBox3);

    // Outputs 1..8; outputs 9..16 of the 16-output models sit in RzPanel5, in the
    // place of the input LEDs, which they cover when shown.
    RzPanel3 = MakePanel("RzPanel3");
    RzPanel1 = MakePanel("RzPanel1");
    RzPanel5 = MakePanel("RzPanel5");
    auto* outs = new QHBoxLayout(RzPanel3);
    auto* outs2 = new QHBoxLayout(RzPanel5);
    for (QHBoxLayout* l : {outs, outs2})
        l->setContentsMargins(6, 6, 6, 4);
    // The rows keep their height; what the analog panels leave (or all of it on the
    // models without them) stays free at the foot of the page.
    for (QFrame* f : {RzPanel3, RzPanel1, RzPanel5})
        f->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Switch numbers start at 1 and array indexes at 0. The status bit starts again in the second
    // panel: switch 8 has bit 7, switch 9 bit 0 and switch 16 bit 7.
    for (int i = 1; i <= 16; ++i) {
        auto* sw = new TAbToggleSwitch(i <= 8 ? RzPanel3 : RzPanel5);
        sw->setObjectName(QStringLiteral("AbToggleSwitch%1").arg(i));
        sw->SetTag(i);
        sw->SetStatusBit((i - 1) % 8);
        sw->SetCaption(QStringLiteral("DO-%1").arg(i));
        sw->setMinimumHeight(92);
        // The number is captured by value, as the lambdas run long after the loop variable is
        // gone.
        connect(sw, &TAbToggleSwitch::MouseDown, this, [this, i] { Q_EMIT SwitchMouseDown(i); });
        connect(sw, &TAbToggleSwitch::Flipped, this, [this, i] { Q_EMIT SwitchFlipped(i); });
        sw->SetValueState(vsUnknown); // nothing read yet
        FSwitches[i - 1] = sw;
        (i <= 8 ? outs : outs2)->addWidget(sw);
    }
    page->addWidget(RzPanel3);

    auto* ins = new QHBoxLayout(RzPanel1);
    ins->setContentsMargins(6, 6, 6, 4);
    for (int i = 1; i <= 8; ++i) {
        auto* led = new TAbLed(RzPanel1);
        led->setObjectName(QStringLiteral("AbLED%1").arg(i));
        led->SetStatusBit(i - 1);
        led->SetCaption(QStringLiteral("DI-%1").arg(i));
        led->setMinimumHeight(58);
        led->SetValueState(vsUnknown);
        FLeds[i - 1] = led;
        ins->addWidget(led);
    }
    // A grid layout accepts two widgets in one cell, which lets RzPanel5 lie over the LEDs; a box
    // layout would place them one after the other.
    auto* middle = new QGridLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(RzPanel1, 0, 0);
    middle->addWidget(RzPanel5, 0, 0);
    RzPanel5->hide();
    page->addLayout(middle);

    // Analog meters and thermometers.
    auto* lower = new QGridLayout;
    lower->setContentsMargins(0, 0, 0, 0);
    lower->setHorizontalSpacing(5);
    RzPanel4 = MakePanel("RzPanel4");
    RzPanel2 = MakePanel("RzPanel2");
    RzPanel6 = MakePanel("RzPanel6");
    static const char* const names[] = {"电压1（V）",  "电压2（V）",  "电压3（V）",  "电压4（V）",
                                        "电流1（mA）", "电流2（mA）", "电流3（mA）", "电流4（mA）"};
    auto* meters = new QGridLayout(RzPanel4);
    auto* meters2 = new QGridLayout(RzPanel6);
    for (QGridLayout* l : {meters, meters2})
        l->setContentsMargins(6, 6, 6, 6);
    // The position follows from the number: voltages go to row 0, currents to row 1, odd numbers
    // to column 0. Meter 7, for example, lands in RzPanel6 at row 1, column 0, under meter 3.
    for (int i = 1; i <= 8; ++i) {
        // 1, 2 (voltage) and 5, 6 (current) in RzPanel4; 3, 4 and 7, 8 in RzPanel6.
        const bool first = i == 1 || i == 2 || i == 5 || i == 6;
        auto* m = new TAb120Meter(first ? RzPanel4 : RzPanel6);
        m->setObjectName(QStringLiteral("Ab120Meter%1").arg(i));
        // Meters 5 to 8 are given no scale here and keep the one TAb120Meter starts with.
        if (i <= 4)
            m->SetScale(TInstrumentScale::Voltage());
        m->SetSignalName(QString::fromUtf8(names[i - 1]));
        m->SetValueState(vsUnknown);
        FMeters[i - 1] = m;
        (first ? meters : meters2)->addWidget(m, i <= 4 ? 0 : 1, (i - 1) % 2);
    }

    // AbThermometer4 stands on the left and is number 1 for Thermometer(); AbThermometer3 is
    // number 2.
    FThermo4 = new TAbThermometer(RzPanel2);
    FThermo4->setObjectName(QStringLiteral("AbThermometer4"));
    FThermo3 = new TAbThermometer(RzPanel2);
    FThermo3->setObjectName(QStringLiteral("AbThermometer3"));
    for (TAbThermometer* t : {FThermo4, FThermo3}) {
        t->SetScale(TInstrumentScale::Temperature());
        t->SetSignalName(QStringLiteral("温度(℃)"));
        t->SetValueState(vsUnknown);
    }
    auto* thermos = new QHBoxLayout(RzPanel2);
    thermos->setContentsMargins(10, 6, 10, 6);
    thermos->addWidget(FThermo4);
    thermos->addWidget(FThermo3);
    lower->addWidget(RzPanel4, 0, 0);
    lower->addWidget(RzPanel2, 0, 1);
    // RzPanel6 shares this cell with the thermometers, so showing both would lay one over the
    // other; the page starts with RzPanel2.
    lower->addWidget(RzPanel6, 0, 1);
    lower->setColumnStretch(0, 1);
    lower->setColumnStretch(1, 1);
    RzPanel6->hide();
    page->addLayout(lower, 1);
    page->addStretch(0);
}

// Stores the texts without touching the labels; changed captions appear with the next ShowInfo.
void TFrmMainIoPage::SetInfoCaptions(const QString& name, const QString& software, const QString& hardware)
{
    FNameCaption = name;
    FSoftwareCaption = software;
    FHardwareCaption = hardware;
}

// Rewrites each label from caption and value together, so no value of an earlier state remains
// when the new one has none.
void TFrmMainIoPage::ShowInfo(const TIoPanelState& io)
{
    const struct {
        QLabel* label;
        QString caption;
    } labels[] = {{cxLabel3, FNameCaption},
                  {cxLabel1, FSoftwareCaption},
                  {cxLabel6, FHardwareCaption},
                  {cxLabel24, QStringLiteral("MAC:")}};
    for (const auto& l : labels)
        l.label->setText(l.caption + io.Info(l.label->objectName()).value_or(QString()));
}

void TFrmMainIoPage::SetLabel6Width(int width)
{
    cxLabel6->setFixedWidth(width);
}

// Sets every inactive flag anew, so a second call with another layout leaves none from the first.
// Only the meters are given both looks; the other helpers receive just the instruments marked
// inactive. Values and tooltips are not repainted here, so they follow the new flags only after
// the next ShowAll.
void TFrmMainIoPage::ApplyLooks(const TLayout& layout)
{
    QList<TAbLed*> leds;
    for (int i = 0; i < 8; ++i) {
        FLedInactive[i] = layout.Inactive(FLeds[i]->objectName());
        if (FLedInactive[i])
            leds.append(FLeds[i]);
    }
    GreyOutLeds(leds);
    QList<TAbToggleSwitch*> switches;
    for (int i = 0; i < 16; ++i) {
        FSwitchInactive[i] = layout.Inactive(FSwitches[i]->objectName());
        if (FSwitchInactive[i])
            switches.append(FSwitches[i]);
    }
    GreyOutSwitches(switches);
    QList<TAb120Meter*> active, inactive;
    for (int i = 0; i < 8; ++i) {
        FMeterInactive[i] = layout.Inactive(FMeters[i]->objectName());
        (FMeterInactive[i] ? inactive : active).append(FMeters[i]);
    }
    SetMeterLook(active, true);
    SetMeterLook(inactive, false);
    QList<TAbThermometer*> thermos;
    for (int n = 1; n <= 2; ++n) {
        FThermometerInactive[n - 1] = layout.Inactive(Thermometer(n)->objectName());
        if (FThermometerInactive[n - 1])
            thermos.append(Thermometer(n));
    }
    GreyOutThermometers(thermos);
    RzPanel5->raise(); // it covers the LEDs when shown
}

void TFrmMainIoPage::ShowAll(const TIoPanelState& io)
{
    ShowLeds(io);
    ShowSwitches(io);
    ShowMeters(io);
    ShowThermometers(io);
    ShowInfo(io);
}

void TFrmMainIoPage::ShowLeds(const TIoPanelState& io)
{
    for (int i = 1; i <= 8; ++i) {
        const TValueState state = StateOf(io.LedKnown(i), io.LedStale(i));
        TAbLed* led = FLeds[i - 1];
        // The bit has to match the one set in the constructor: LED 3 uses bit 2, so lit gives 4.
        led->SetStatusInt(StatusOf(i - 1, io.Led(i)));
        // An LED or switch the model lacks keeps its grey inactive look.
        led->SetValueState(FLedInactive[i - 1] ? vsLive : state);
        led->setToolTip(StateTip(state, FLedInactive[i - 1]));
    }
}

void TFrmMainIoPage::ShowSwitches(const TIoPanelState& io)
{
    for (int i = 1; i <= 16; ++i) {
        const TIoPanelState::Switch s = io.SwitchState(i);
        TAbToggleSwitch* sw = FSwitches[i - 1];
        // The bit is asked of the switch because it is not simply the number less one: switch 11
        // has bit 2, so on gives 4.
        sw->SetStatusInt(StatusOf(sw->StatusBit(), s.on));
        // Both conditions are needed: the IO state alone could enable a switch that the model
        // lacks.
        sw->setEnabled(s.enabled && !FSwitchInactive[i - 1]);
        const TValueState state = StateOf(s.known, s.stale);
        sw->SetValueState(FSwitchInactive[i - 1] ? vsLive : state);
        sw->setToolTip(StateTip(state, FSwitchInactive[i - 1]));
    }
}

// A negative raw value means there is no reading. Zero counts as a reading, so a meter at 0 is
// shown as live or stale.
void TFrmMainIoPage::ShowMeters(const TIoPanelState& io)
{
    for (int i = 1; i <= 8; ++i) {
        const TIoPanelState::Gauge g = io.Meter(i);
        // Without a reading the meter keeps its previous raw value, and only its state changes to
        // unknown.
        if (g.raw >= 0)
            FMeters[i - 1]->SetRaw(g.raw);
        // An instrument the model lacks shows no value, whatever its register holds.
        const TValueState state = FMeterInactive[i - 1] ? vsUnknown : StateOf(g.raw >= 0, g.stale);
        FMeters[i - 1]->SetValueState(state);
        // A meter the model lacks is in state vsUnknown, yet gets no tooltip, because the inactive
        // flag alone empties it.
        FMeters[i - 1]->setToolTip(StateTip(state, FMeterInactive[i - 1]));
    }
}

// Works as ShowMeters does, with the same meaning of a negative raw value, for thermometer numbers
// 1 and 2 and flags 0 and 1.
void TFrmMainIoPage::ShowThermometers(const TIoPanelState& io)
{
    for (int n = 1; n <= 2; ++n) {
        const TIoPanelState::Gauge g = io.Thermometer(n);
        if (g.raw >= 0)
            Thermometer(n)->SetRaw(g.raw);
        const TValueState state = FThermometerInactive[n - 1] ? vsUnknown : StateOf(g.raw >= 0, g.stale);
        Thermometer(n)->SetValueState(state);
        Thermometer(n)->setToolTip(StateTip(state, FThermometerInactive[n - 1]));
    }
}
