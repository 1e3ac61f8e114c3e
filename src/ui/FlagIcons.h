#pragma once
#include <QIcon>
#include <QList>
#include <QRectF>

class QPainter;

// Small national flags for the language menu, drawn with QPainter at whatever size
// and pixel ratio they are asked for (no bitmaps). Locale ids are Windows language
// identifiers: 1028, 1031, 1033, 1036, 1049, 2052, 2070, 3082.
QList<int> FlagLocaleIds();
bool HasFlag(int localeId);
// A null icon when there is no flag for the locale.
QIcon FlagIcon(int localeId);
// Paints the flag into `rect` (3:2, centred, with a thin outline). False when unknown.
bool PaintFlag(QPainter& p, const QRectF& rect, int localeId);
