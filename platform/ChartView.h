#pragma once
// What the user sees of a chart beyond its plots: the visible x range and its changes, curves
// hidden and shown, horizontal limit lines, the cursor's time beside the cursor line, and clicks
// on a curve's name label.

#include <string>

#include "platform/Chart.h"

namespace ui {

enum : int {
    CHART_RANGE_CHANGED = 1,  // zoom, pan or rescale of the x axis
    CHART_LABEL_CLICKED = 2,  // data: the colour of the curve name clicked
};
using ChartViewCallback = void (*)(int event, int data);
int InstallChartViewCallback(int panel, int control, ChartViewCallback callback);

// The x range on screen, in x coordinates.
int GetChartXRange(int panel, int control, double* from, double* to);
// Zooms the time axis about the middle of the view (factor 2: half the time shown), shows all
// records, or goes back to the view before the last zoom, pan or drag (1 when there is none).
// Every change of view the user makes is remembered for going back; new records forget them.
int ZoomChart(int panel, int control, double factor);
int ZoomChartAll(int panel, int control);
int ZoomChartBack(int panel, int control);
int ForgetChartZoom(int panel, int control);
// Hides or shows every curve and point of `colour`; its name labels stay, greyed while hidden, so
// a click brings the curve back. The y axes then follow the curves still shown.
int SetColourPlotsVisible(int panel, int control, int colour, int visible);
// A dashed horizontal line at y on a y axis, in `colour`, with a short caption at its right end.
// Full redraws (DeleteGraphPlot) remove it with the plots.
int PlotHorizontalLine(int panel, int control, Axis axis, double y, int colour, const std::string& caption);
int DeleteHorizontalLines(int panel, int control);
// A text at the top of the cursor line that moves with it; empty hides it.
int SetCursorLabel(int panel, int control, const std::string& text);
// The cursor line and its text use the library's top layer, which is buffered on its own.
constexpr const char* cursorLayerName = "overlay";

}  // namespace ui
