#pragma once
#include <QStringList>

// vekio-cli --serial PORT fw-serial IMAGE [--timeout S] [--baud N]: the serial
// firmware upgrade (boot-menu dialogue, then XModem-CRC), without a model.
bool IsFwSerialCommand(const QStringList& arguments);
// Runs it; the exit status (0 only after the receiver acknowledged the end).
int RunFwSerial(const QStringList& arguments);
