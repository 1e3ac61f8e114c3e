#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// The raw console's frame: the typed hex text with its white space removed, two
// digits to a byte; a lone last digit still counts as a byte of its own (a zero
// byte). With `addCrc` the CRC is appended. Nothing when the text holds anything but
// hex digits. An empty text gives an empty frame (its CRC alone with `addCrc`).
std::optional<QByteArray> BuildRawFrame(const QString& text, bool addCrc);
