#pragma once
#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;

// Small painting helpers shared by the instruments, all resolution independent.

// Bit `bit` of `status`; bits outside 0..31 are never set.
bool StatusBitSet(int status, int bit);

// `color` washed out towards a light grey: the look of a value that is no longer live.
QColor Faded(const QColor& color);

// A round lamp with a bezel and a lens; `lit` adds a soft glow.
void PaintLamp(QPainter& p, const QRectF& lamp, const QColor& color, bool lit);

// `base` resized to `pixelSize`, kept within [minPx, maxPx].
QFont ScaledFont(const QFont& base, qreal pixelSize, qreal minPx = 7, qreal maxPx = 40);
// Text that grows with the instrument but never gets smaller than `floorShare` of
// the widget's own font, nor larger than `ceilShare` of it.
QFont InstrumentFont(const QFont& base, qreal pixelSize, qreal floorShare, qreal ceilShare);
// `font` made smaller, down to `minPx`, until `text` fits into `width`.
QFont FitToWidth(const QFont& font, const QString& text, qreal width, qreal minPx = 6);
