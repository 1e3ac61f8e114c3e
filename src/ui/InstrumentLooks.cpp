/*
 * Switches instruments between an in-use and a grey look by setting their colours, and for LEDs
 * and switches also by disabling them. The grey-out functions go one way and keep no record of the
 * former colours. Meters can go back, because SetMeterLook has a colour set for both states;
 * ApplyMeterLooks picks the state of each meter from the process values.
 */
#include "ui/InstrumentLooks.h"

#include "link/ProcessValues.h"
#include "ui/Ab120Meter.h"
#include "ui/AbLed.h"
#include "ui/AbThermometer.h"
#include "ui/AbToggleSwitch.h"
#include "ui/InstrumentColors.h"

using namespace InstrumentColors;

void GreyOutLeds(const QList<TAbLed*>& leds)
{
    for (TAbLed* led : leds) {
        if (!led)
            continue;
        led->setEnabled(false);
        led->SetCaptionColor(MedGray);
        led->SetUnlitColor(ScrollBarGray);
    }
}

void GreyOutSwitches(const QList<TAbToggleSwitch*>& switches)
{
    for (TAbToggleSwitch* sw : switches) {
        if (!sw)
            continue;
        sw->setEnabled(false);
        sw->SetFaceColor(ScrollBarGray);
        sw->SetHighlightColor(ScrollBarGray);
        sw->SetBevelColor(ScrollBarGray);
        sw->SetOffColor(ScrollBarGray);
        sw->SetFontColor(MedGray);
    }
}

void SetMeterLook(const QList<TAb120Meter*>& meters, bool active)
{
    for (TAb120Meter* m : meters) {
        if (!m)
            continue;
        // Both branches set the same seven colours. One set in a single branch would survive the
        // next change of look.
        if (active) {
            m->SetCaptionColor(WindowText);
            m->SetScaleColor(Qt::black);
            m->SetScaleFontColor(WindowText);
            m->SetNeedlePenColor(Qt::black);
            m->SetNeedleBrushColor(Qt::white);
            m->SetCenterBrushColor(Qt::black);
            m->SetCenterPenColor(Qt::black);
        } else {
            m->SetCaptionColor(InactiveCaption);
            m->SetScaleColor(ScrollBarGray);
            m->SetScaleFontColor(ScrollBarGray);
            m->SetNeedlePenColor(MedGray);
            m->SetNeedleBrushColor(ScrollBarGray);
            m->SetCenterBrushColor(MedGray);
            m->SetCenterPenColor(MedGray);
        }
    }
}

void GreyOutThermometers(const QList<TAbThermometer*>& thermometers)
{
    for (TAbThermometer* t : thermometers) {
        if (!t)
            continue;
        t->SetCaptionColor(InactiveCaption);
        t->SetScaleColor(ScrollBarGray);
        t->SetScaleFontColor(ScrollBarGray);
        t->SetBarColor(ScrollBarGray);
        t->SetBarFontColor(MedGray);
    }
}

void ApplyMeterLooks(const QList<TAb120Meter*>& meters)
{
    const TProcessValues& g = G();
    for (int i = 0; i < meters.size() && i < 8; ++i) {
        // Channel numbers start at 1 while i starts at 0: i = 0 asks IsVoltage(1), i = 4 asks
        // IsEletric(1) and i = 7 asks IsEletric(4).
        const bool active = i < 4 ? g.IsVoltage(i + 1) : g.IsEletric(i - 3);
        // The one-element list gives each meter its own state; a null entry is skipped inside the
        // call.
        SetMeterLook({meters[i]}, active);
    }
}
