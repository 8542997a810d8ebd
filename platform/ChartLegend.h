#pragma once
// Curve names in a row of their own above the plot, instead of text drawn across the curves.
// A name is still plotted as a text item at its curve's end (tagged `curveNameTag`, kept for what
// it says and where it belongs); the legend shows every such item and hides it in the plot. The
// row exists only while there are names, so an idle or live chart keeps its whole height.

class QCustomPlot;

namespace ui {

constexpr const char* curveNameTag = "curveName";
// The legend entry's property that holds its text item (a QObject*): a click on the entry is a
// click on the name.
constexpr const char* curveNameSourceTag = "curveNameSource";

// Makes the plot keep its legend row in step with its curve names before every replot (once per
// plot; later calls do nothing).
void keepCurveNamesInLegend(QCustomPlot* plot);

}  // namespace ui
