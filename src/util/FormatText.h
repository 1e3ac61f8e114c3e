#pragma once
#include <QString>
#include <QVariantList>
#include <optional>

// printf-like formatting for the log's and the labels' format strings ("%s", "%d",
// "%u", "%x", "%X", "%%", with optional "-", "0", width and ".precision").
// Returns nothing when the arguments do not fit the format (too few, or a number
// where text is wanted the other way round is converted); callers treat that as a
// lost entry rather than a crash.
std::optional<QString> FormatText(const QString& format, const QVariantList& args);
