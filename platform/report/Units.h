#pragma once

#include <QSizeF>

namespace report {

// Report coordinates are screen pixels at 96 to the inch, the unit the report layouts were
// designed in; some layouts give their positions in millimetres instead.
inline constexpr qreal kPixelsPerInch = 96.0;

constexpr qreal mm(qreal millimetres)
{
    return millimetres * kPixelsPerInch / 25.4;
}

// A4 in portrait, in report pixels.
inline constexpr QSizeF kA4Portrait{mm(210.0), mm(297.0)};

} // namespace report
