#pragma once
// A fixed colour (a curve's, a title's) drawn on the palette's background: unchanged on a light
// background; on a dark one lightened until a thin line or small text in it stands out.

#include <QColor>
#include <QPalette>

namespace layout {

inline bool darkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

inline QColor readableColour(const QColor& colour, const QPalette& palette) {
    if (!colour.isValid() || colour.alpha() == 0 || !darkPalette(palette)) return colour;
    QColor c = colour.toHsl();
    // On a near-black background a colour needs a lightness of about 70 % to read as small text
    // (a contrast of 4.5:1 and more for every hue).
    if (c.lightness() < 175) c.setHsl(c.hslHue(), c.hslSaturation(), 175, c.alpha());
    return c.toRgb();
}

}  // namespace layout
