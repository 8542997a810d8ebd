#pragma once
// The chart's background, grid, axes and texts in the colours of the window's palette, so that it
// reads as well in a dark scheme as in a light one. Curves keep the user's colours, lightened
// where a colour would vanish into a dark background.

class QColor;
class QCustomPlot;
class QPixmap;
class QWidget;

namespace ui {

// Colours `plot` from its palette, and again whenever the palette changes.
void FollowPalette(QCustomPlot* plot);
// The picture of `widget` for paper: a chart drawn in a dark scheme is drawn once more in the
// light one (no page of black ink); anything else as it is on the screen.
QPixmap GrabOnPaper(QWidget* widget);
// `colour` as drawn on the chart: unchanged on a light background; on a dark one lightened until
// it stands out.
QColor ReadableOnChart(const QColor& colour);

}  // namespace ui
