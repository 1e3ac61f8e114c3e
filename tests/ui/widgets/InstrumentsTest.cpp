/*
 * Exercises the painted instruments: LED, toggle switch, meter and thermometer. Values go in
 * through setters and come back as lit state, text or a grabbed picture, while switch clicks are
 * followed through the MouseDown and Flipped signals. Pictures are mostly compared with each
 * other, so the tests do not fix the exact drawing. The last tests cover the helpers that recolour
 * or disable whole lists of instruments, one of which reads the channel flags in the shared G()
 * state.
 */
#include "link/ProcessValues.h"
#include "ui/Ab120Meter.h"
#include "ui/AbLed.h"
#include "ui/AbThermometer.h"
#include "ui/AbToggleSwitch.h"
#include "ui/InstrumentColors.h"
#include "ui/InstrumentLooks.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace InstrumentColors;

namespace {
// One status word, the bit an instrument watches in it, and whether that bit counts as on. LED and
// switch share the table, so both must read bits alike.
struct BitCase {
    int status;
    int bit;
    bool on;
};
// Status words as the panel sets them (data AND (1 shl (i - 1))) and whole bytes.
const BitCase kBits[] = {
    {0x00, 0, false}, {0x01, 0, true}, {0x05, 2, true},   {0x05, 1, false},  {0x80, 7, true}, {0x80, 6, false},
    {0xFF, 3, true},  {0x04, 2, true}, {0x100, 7, false}, {0x01, -1, false}, {-1, 31, true},  {0x7FFFFFFF, 32, false},
};

// Renders the widget into an image without showing it on screen.
QImage Shot(QWidget& w)
{
    return w.grab().toImage();
}
} // namespace

TEST(AbLed, LitExactlyWhenItsBitIsSet)
{
    TAbLed led;
    // 0x05 is binary 101, so bit 2 is on and bit 1 off. Bits -1 and 32 lie outside the int and
    // must read as off, while bit 31 of -1 is on. One LED serves all the cases, so a state left
    // over from the case before would show.
    for (const BitCase& c : kBits) {
        led.SetStatusBit(c.bit);
        led.SetStatusInt(c.status);
        EXPECT_EQ(led.IsLit(), c.on) << "status " << c.status << " bit " << c.bit;
    }
}

TEST(AbLed, LitAndUnlitLookDifferentAndClicksDoNothing)
{
    TAbLed led;
    led.SetCaption("DI-1");
    led.resize(60, 70);
    led.SetStatusBit(3);
    led.SetStatusInt(0);
    const QImage off = Shot(led);
    // An LED only displays: the click must leave its status word at 0.
    QTest::mouseClick(&led, Qt::LeftButton);
    EXPECT_EQ(led.StatusInt(), 0);
    led.SetStatusInt(0x08);
    EXPECT_NE(Shot(led), off);
}

TEST(AbToggleSwitch, OnExactlyWhenItsBitIsSet)
{
    TAbToggleSwitch sw;
    for (const BitCase& c : kBits) {
        sw.SetStatusBit(c.bit);
        sw.SetStatusInt(c.status);
        EXPECT_EQ(sw.IsOn(), c.on) << "status " << c.status << " bit " << c.bit;
    }
}

TEST(AbToggleSwitch, MouseDownSeesTheStateBeforeTheFlip)
{
    TAbToggleSwitch sw;
    sw.resize(50, 90);
    sw.SetTag(3);
    sw.SetStatusBit(2);
    sw.SetStatusInt(0);
    std::vector<std::pair<int, bool>> seen; // tag, state at mouse-down
    // The handler runs inside the click, before the switch changes, so IsOn() there is the old
    // state and a handler wanting the new one has to negate it.
    QObject::connect(&sw, &TAbToggleSwitch::MouseDown, [&](TAbToggleSwitch* s, Qt::MouseButton b, auto, auto) {
        EXPECT_EQ(b, Qt::LeftButton);
        seen.emplace_back(s->Tag(), s->IsOn());
        // The handler disables the switch while it sends, and enables it again.
        s->setEnabled(false);
        s->setEnabled(true);
    });
    QSignalSpy flipped(&sw, &TAbToggleSwitch::Flipped);

    QTest::mouseClick(&sw, Qt::LeftButton);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(3, false));
    EXPECT_TRUE(sw.IsOn());
    // The click sets the watched bit in the stored word: bit 2 is 0x04.
    EXPECT_EQ(sw.StatusInt(), 0x04);

    QTest::mouseClick(&sw, Qt::LeftButton);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].second);
    EXPECT_FALSE(sw.IsOn());
    ASSERT_EQ(flipped.count(), 2);
    // Flipped carries the new state, the opposite of what MouseDown saw: true after the first
    // click, false after the second.
    EXPECT_EQ(flipped[0][0].toBool(), true);
    EXPECT_EQ(flipped[1][0].toBool(), false);

    // Only the switch's own bit flips; the others of the word stay.
    sw.SetStatusInt(0xF0);
    // Bit 2 is clear in 0xF0, so the click sets it: 0xF0 with 0x04 gives 0xF4.
    QTest::mouseClick(&sw, Qt::LeftButton);
    EXPECT_EQ(sw.StatusInt(), 0xF4);
}

TEST(AbToggleSwitch, FlipsEvenWhenTheHandlerLeavesItDisabled)
{
    TAbToggleSwitch sw;
    sw.resize(50, 90);
    // Whether the switch accepts a click is decided before the handler runs. Disabling it there
    // blocks later clicks, not the flip already under way.
    QObject::connect(&sw, &TAbToggleSwitch::MouseDown,
                     [](TAbToggleSwitch* s, auto, auto, auto) { s->setEnabled(false); });
    QTest::mouseClick(&sw, Qt::LeftButton);
    EXPECT_TRUE(sw.IsOn());
    EXPECT_FALSE(sw.isEnabled());
}

TEST(AbToggleSwitch, DisabledOrOtherButtonsIgnoreClicks)
{
    TAbToggleSwitch sw;
    sw.resize(50, 90);
    QSignalSpy down(&sw, &TAbToggleSwitch::MouseDown);
    QTest::mouseClick(&sw, Qt::RightButton);
    QTest::mouseClick(&sw, Qt::MiddleButton);
    EXPECT_EQ(down.count(), 0);
    EXPECT_FALSE(sw.IsOn());

    sw.setEnabled(false);
    QTest::mouseClick(&sw, Qt::LeftButton);
    EXPECT_EQ(down.count(), 0);
    EXPECT_FALSE(sw.IsOn());

    // Greying changes colours and disables the switch, but must not leave a lock of its own that
    // setEnabled(true) could not undo.
    GreyOutSwitches({&sw});
    sw.setEnabled(true); // a greyed switch re-enabled by a reply works again
    QTest::mouseClick(&sw, Qt::LeftButton);
    EXPECT_EQ(down.count(), 1);
    EXPECT_TRUE(sw.IsOn());
}

TEST(AbInstruments, RawValuesGiveValueTextAndOverflow)
{
    TAb120Meter current;
    TAb120Meter voltage;
    voltage.SetScale(TInstrumentScale::Voltage());
    TAbThermometer temp;
    current.SetRaw(4000);
    voltage.SetRaw(10000);
    temp.SetRaw(12550);
    EXPECT_EQ(current.ValueText(), "4.000 mA");
    EXPECT_EQ(voltage.ValueText(), "10.000 V");
    EXPECT_EQ(temp.ValueText(), QString::fromUtf8("25.50 ℃"));
    EXPECT_FALSE(current.IsOverflow() || voltage.IsOverflow() || temp.IsOverflow());
    temp.SetRaw(0);
    EXPECT_EQ(temp.ValueText(), QString::fromUtf8("-100.00 ℃"));

    // A fixed size, so that the two pictures below differ through the value alone.
    current.resize(200, 160);
    current.SetRaw(20000);
    const QImage fullScale = Shot(current);
    current.SetRaw(25000);
    EXPECT_TRUE(current.IsOverflow());
    EXPECT_EQ(current.ValueText(), "25.000 mA");
    // The needle stays pinned at full scale; only the value text (now red) changes.
    const QImage over = Shot(current);
    EXPECT_NE(over, fullScale);
    bool red = false;
    for (int y = 0; y < over.height() && !red; ++y)
        for (int x = 0; x < over.width() && !red; ++x) {
            // Smoothed text edges blend with the background, so any clearly red pixel counts, not
            // just pure red.
            const QColor c = over.pixelColor(x, y);
            red = c.red() > 180 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_TRUE(red) << "overflow value text is not red";
}

TEST(AbInstruments, PaintAtAnySizeWithoutTrouble)
{
    TAb120Meter meter;
    TAbThermometer temp;
    TAbLed led;
    TAbToggleSwitch sw;
    meter.SetSignalName(QString::fromUtf8("电压1（V）"));
    temp.SetSignalName(QString::fromUtf8("温度(℃)"));
    for (QWidget* w : std::initializer_list<QWidget*>{&meter, &temp, &led, &sw}) {
        // From a single pixel to very flat and very narrow shapes, where margins can exceed the
        // space there is. The size check also needs the widgets to accept 1 by 1, so none may set
        // a larger minimum size, and a pixel ratio of 1, as a grab is measured in device pixels.
        for (QSize s : {QSize(1, 1), QSize(12, 9), QSize(400, 40), QSize(40, 400), QSize(600, 480)}) {
            w->resize(s);
            EXPECT_EQ(Shot(*w).size(), s);
        }
    }
}

// An unknown value shows nothing of the value: the picture is the same whatever the
// status word or raw value holds, and unlike every live one; a stale value shows
// the value (pictures differ by it) but unlike the live picture of the same value.
TEST(AbInstruments, UnknownShowsNoValueAndStaleIsNotLive)
{
    TAbLed led;
    TAbToggleSwitch sw;
    TAb120Meter meter;
    meter.SetScale(TInstrumentScale::Voltage());
    TAbThermometer temp;
    led.resize(60, 70);
    sw.resize(60, 100);
    meter.resize(200, 160);
    temp.resize(110, 220);
    // Gives the four unrelated widget classes one shape, so that a single loop can put each into
    // any state with either of two values.
    struct Case {
        const char* what;
        QWidget* widget;
        std::function<void(int which)> show; // shows one of two different values
        std::function<void(TValueState)> state;
    };
    const Case cases[] = {
        {"led", &led, [&](int v) { led.SetStatusInt(v); }, [&](TValueState s) { led.SetValueState(s); }},
        {"switch", &sw, [&](int v) { sw.SetStatusInt(v); }, [&](TValueState s) { sw.SetValueState(s); }},
        {"meter", &meter, [&](int v) { meter.SetRaw(v ? 8000 : 0); }, [&](TValueState s) { meter.SetValueState(s); }},
        {"thermometer", &temp, [&](int v) { temp.SetRaw(v ? 12550 : 0); },
         [&](TValueState s) { temp.SetValueState(s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state itself is the first index, so the three TValueState values have to lie within
        // 0 to 2.
        QImage shot[3][2]; // by state, by value
        for (TValueState st : {vsUnknown, vsLive, vsStale})
            for (int v : {0, 1}) {
                // The state is set before the value on purpose: a new value must not turn an
                // unknown or stale instrument live by itself.
                c.state(st);
                c.show(v);
                shot[st][v] = Shot(*c.widget);
            }
        EXPECT_EQ(shot[vsUnknown][0], shot[vsUnknown][1]);
        for (int v : {0, 1}) {
            EXPECT_NE(shot[vsUnknown][0], shot[vsLive][v]) << v;
            EXPECT_NE(shot[vsUnknown][0], shot[vsStale][v]) << v;
            EXPECT_NE(shot[vsLive][v], shot[vsStale][v]) << v;
        }
        // Guards the checks above: if the two values looked the same even when live, equal
        // pictures for the unknown state would prove nothing.
        EXPECT_NE(shot[vsLive][0], shot[vsLive][1]);
        EXPECT_NE(shot[vsStale][0], shot[vsStale][1]);
    }
    meter.SetValueState(vsUnknown);
    EXPECT_EQ(meter.ShownText(), QStringLiteral("—"));
    temp.SetValueState(vsUnknown);
    // The raw value is stored although only a dash is shown. Going to stale afterwards brings it
    // out: raw 0 reads as -100.00 ℃.
    temp.SetRaw(0);
    EXPECT_EQ(temp.ShownText(), QStringLiteral("—"));
    temp.SetValueState(vsStale);
    EXPECT_EQ(temp.ShownText(), temp.ValueText());
    EXPECT_EQ(temp.ShownText(), QStringLiteral("-100.00 ℃"));
}

TEST(InstrumentLooks, GreyOutLedsAndSwitches)
{
    TAbLed led;
    // The list may hold null entries, which are skipped.
    GreyOutLeds({&led, nullptr});
    EXPECT_FALSE(led.isEnabled());
    EXPECT_EQ(led.CaptionColor(), QColor(0xA0, 0xA0, 0xA4));
    EXPECT_EQ(led.UnlitColor(), QColor(0xC8, 0xC8, 0xC8));

    TAbToggleSwitch sw;
    GreyOutSwitches({&sw});
    EXPECT_FALSE(sw.isEnabled());
    for (const QColor& c : {sw.FaceColor(), sw.HighlightColor(), sw.BevelColor(), sw.OffColor()})
        EXPECT_EQ(c, ScrollBarGray);
    EXPECT_EQ(sw.FontColor(), MedGray);
    // The on colour stays lime: greying replaces the face, highlight, bevel and off colours, and
    // the font colour.
    EXPECT_EQ(sw.OnColor(), Lime);
}

TEST(InstrumentLooks, MeterAndThermometerLooks)
{
    TAb120Meter m;
    // False gives the grey look and true the black one. Going from grey to black on the same meter
    // shows that the colours checked below are set again, not left over.
    SetMeterLook({&m}, false);
    EXPECT_EQ(m.CaptionColor(), QColor(235, 236, 239));
    EXPECT_EQ(m.ScaleColor(), ScrollBarGray);
    EXPECT_EQ(m.ScaleFontColor(), ScrollBarGray);
    EXPECT_EQ(m.NeedlePenColor(), MedGray);
    EXPECT_EQ(m.NeedleBrushColor(), ScrollBarGray);
    EXPECT_EQ(m.CenterBrushColor(), MedGray);
    EXPECT_EQ(m.CenterPenColor(), MedGray);
    SetMeterLook({&m}, true);
    EXPECT_EQ(m.CaptionColor(), QColor(Qt::black));
    EXPECT_EQ(m.ScaleColor(), QColor(Qt::black));
    EXPECT_EQ(m.NeedlePenColor(), QColor(Qt::black));
    EXPECT_EQ(m.NeedleBrushColor(), QColor(Qt::white));
    EXPECT_EQ(m.CenterBrushColor(), QColor(Qt::black));

    TAbThermometer t;
    GreyOutThermometers({&t});
    EXPECT_EQ(t.CaptionColor(), QColor(235, 236, 239));
    EXPECT_EQ(t.ScaleColor(), ScrollBarGray);
    EXPECT_EQ(t.ScaleFontColor(), ScrollBarGray);
    EXPECT_EQ(t.BarColor(), ScrollBarGray);
    EXPECT_EQ(t.BarFontColor(), MedGray);
}

TEST(InstrumentLooks, ApplyMeterLooksFollowsTheChannelFlags)
{
    // The list passed to the helpers holds plain pointers, so ownership stays here and the meters
    // live until the test ends.
    std::vector<std::unique_ptr<TAb120Meter>> owned;
    QList<TAb120Meter*> meters;
    for (int i = 0; i < 8; ++i) {
        owned.push_back(std::make_unique<TAb120Meter>());
        meters << owned.back().get();
    }
    G().Reset();
    // Clears both flags of each channel, numbered from 1, so that the result does not depend on
    // what Reset() leaves in them.
    for (int n = 1; n <= 4; ++n) {
        G().SetVoltage(n, false);
        G().SetEletric(n, false);
    }
    G().GIsVoltage2 = true;
    G().GIsEletric3 = true;
    G().GIsEletric4 = true;
    SetMeterLook(meters, true); // start from the opposite of most expectations
    ApplyMeterLooks(meters);
    // The first four meters follow the voltage flags of channels 1 to 4 and the last four the
    // GIsEletric flags. GIsVoltage2 thus lights index 1, and GIsEletric3 and GIsEletric4 light 6
    // and 7.
    const bool active[8] = {false, true, false, false, false, false, true, true};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(meters[i]->ScaleColor() == QColor(Qt::black), active[i]) << "Ab120Meter" << i + 1;
    // The flags are shared by the whole test program, so they are put back for the tests that
    // follow.
    G().Reset();
}
