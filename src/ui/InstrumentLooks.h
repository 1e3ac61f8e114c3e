#pragma once
#include <QList>

class TAbLed;
class TAbToggleSwitch;
class TAb120Meter;
class TAbThermometer;

// Looks of instruments a product does not use: they stay visible but grey.

// Disabled, caption medium grey, unlit colour scroll-bar grey.
void GreyOutLeds(const QList<TAbLed*>& leds);
// Disabled; face, highlight, outer bevel and off colour scroll-bar grey; font medium grey.
void GreyOutSwitches(const QList<TAbToggleSwitch*>& switches);
// Active: black scale and needle outline on a white needle. Inactive: faded greys.
void SetMeterLook(const QList<TAb120Meter*>& meters, bool active);
// Caption faded, scale, scale font and bar scroll-bar grey, bar font medium grey.
void GreyOutThermometers(const QList<TAbThermometer*>& thermometers);
// The eight meters in order Ab120Meter1..8: 1..4 active exactly when GIsVoltage1..4,
// 5..8 exactly when GIsEletric1..4. Missing entries (nullptr or a short list) are skipped.
void ApplyMeterLooks(const QList<TAb120Meter*>& meters);
