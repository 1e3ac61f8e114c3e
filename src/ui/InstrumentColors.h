#pragma once
#include <QColor>

// Colours shared by the painted instruments and their looks.
namespace InstrumentColors {
inline const QColor MedGray{0xA0, 0xA0, 0xA4};       // the classic "medium grey"
inline const QColor ScrollBarGray{0xC8, 0xC8, 0xC8}; // the scroll-bar system grey
inline const QColor InactiveCaption{235, 236, 239};  // caption of an instrument not in use
inline const QColor WindowText{0x00, 0x00, 0x00};
inline const QColor Lime{0x3C, 0xD0, 0x1E};      // lit LED, switch on
inline const QColor UnlitGray{0x8E, 0x93, 0x99}; // LED off, switch off
inline const QColor Unknown{0xE3, 0xE5, 0xE9};   // a lamp or switch whose state was never read
inline const QColor StaleBase{0xD6, 0xD8, 0xDC}; // what a stale colour is washed towards
} // namespace InstrumentColors
