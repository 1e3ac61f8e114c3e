#pragma once
#include <QWidget>
#include <array>

class QGroupBox;
class QLabel;
class QFrame;
class TAb120Meter;
class TAbLed;
class TAbThermometer;
class TAbToggleSwitch;
class TDxToggleSwitch;
class TIoPanelState;
struct TLayout;

// The IO page "数据操控": the module information bar with the auto-refresh switch,
// the output switches, the input LEDs, the analog meters and the thermometers. It
// paints what the device core's IO state says; the looks of the instruments a
// model lacks are set once from the model layout.
class TFrmMainIoPage : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMainIoPage(QWidget* parent = nullptr);

    QGroupBox* cxGroupBox3; // "模块信息"
    QLabel* cxLabel3;       // device name
    QLabel* cxLabel1;       // MCU software version
    QLabel* cxLabel6;       // MCU hardware version
    QLabel* cxLabel24;      // MAC (OMEGAX)
    QLabel* cxLabel4;       // device type (not shown)
    QLabel* cxLabel5;       // cloud ID (not shown)
    TDxToggleSwitch* dxToggleSwitch1;
    QFrame* RzPanel3; // switches 1..8
    QFrame* RzPanel1; // LEDs 1..8
    QFrame* RzPanel5; // switches 9..16, over RzPanel1
    QFrame* RzPanel4; // meters 1, 2, 5, 6
    QFrame* RzPanel2; // thermometers
    QFrame* RzPanel6; // meters 3, 4, 7, 8, in RzPanel2's place

    TAbToggleSwitch* Switch(int n) const { return FSwitches.at(n - 1); }              // AbToggleSwitch1..16
    TAbLed* Led(int n) const { return FLeds.at(n - 1); }                              // AbLED1..8
    TAb120Meter* Meter(int n) const { return FMeters.at(n - 1); }                     // Ab120Meter1..8
    TAbThermometer* Thermometer(int n) const { return n == 1 ? FThermo4 : FThermo3; } // 1: AbThermometer4

    // The looks of the first showing: instruments named in `layout.inactive` look
    // inactive (LEDs and switches grey and disabled, meters and thermometers faded),
    // and the switches a model lacks stay disabled whatever the IO state says.
    void ApplyLooks(const TLayout& layout);
    // cxLabel6 width of the layout (214 beside the MAC label, else 554).
    void SetLabel6Width(int width);

    // The module information labels show their caption followed by the value the IO
    // state holds (the caption alone before the first read); "MAC:" is its own caption.
    void SetInfoCaptions(const QString& name, const QString& software, const QString& hardware);
    void ShowInfo(const TIoPanelState& io);

    // Paint the IO state. A value never read looks unknown, one no longer live stale,
    // each with a tooltip that says so (in the language of the moment).
    void ShowAll(const TIoPanelState& io);
    void ShowLeds(const TIoPanelState& io);
    void ShowSwitches(const TIoPanelState& io);
    void ShowMeters(const TIoPanelState& io);
    void ShowThermometers(const TIoPanelState& io);

Q_SIGNALS:
    // The left mouse button went down on an enabled switch (number 1..16), before it flips.
    void SwitchMouseDown(int number);
    // The switch flipped its own displayed state after its handler.
    void SwitchFlipped(int number);

private:
    QFrame* MakePanel(const char* name);

    std::array<TAbToggleSwitch*, 16> FSwitches{};
    std::array<TAbLed*, 8> FLeds{};
    std::array<TAb120Meter*, 8> FMeters{};
    TAbThermometer* FThermo4 = nullptr;
    TAbThermometer* FThermo3 = nullptr;
    std::array<bool, 16> FSwitchInactive{};
    std::array<bool, 8> FLedInactive{};
    std::array<bool, 8> FMeterInactive{};
    std::array<bool, 2> FThermometerInactive{}; // 1: AbThermometer4
    QString FNameCaption;
    QString FSoftwareCaption;
    QString FHardwareCaption;
};
