#pragma once
// Chart operations on a chart control with a bottom time axis and two y axes (QCustomPlot).
// Plots go onto the axis that is active when they are added. Transparent points take part in the
// automatic ranges. The x axis shows offset + gain * x as date and time, where offset counts
// seconds since 1900-01-01 00:00 and the time is shown as wall-clock time (no zone shift).

#include <string>

namespace ui {

enum class Axis { Left, Right };
enum class LineStyle { Solid, Dashed, None };

int SetActiveYAxis(int panel, int control, Axis axis);
int SetAxisName(int panel, int control, Axis axis, const std::string& name);
std::string GetAxisName(int panel, int control, Axis axis);
int SetAxisVisible(int panel, int control, Axis axis, int visible);
int GetAxisVisible(int panel, int control, Axis axis);
int SetAxisColour(int panel, int control, Axis axis, int colour);
int SetAxisLabelsVisible(int panel, int control, Axis axis, int visible);
int SetXTimeScale(int panel, int control, double offsetSeconds, double gainSeconds);
// Order of the date in the x labels: 2 year-month-day, 1 day-month-year, 0 month-day-year.
int SetXDateOrder(int panel, int control, int dateOrder);
// The label the x axis gives record index x (date and time on two lines).
std::string GetXLabel(int panel, int control, double x);
int SetChartCaption(int panel, int control, const std::string& caption);
// What the chart says while it shows no curve or point (its axes are hidden then); empty: nothing.
int SetChartIdleText(int panel, int control, const std::string& text);
// The idle text as shown now; empty while the chart has something to show.
std::string GetChartIdleText(int panel, int control);

// While points arrive one by one from left to right: the x range ends at the next multiple of
// `step` past the last shown point, so it grows a block at a time; 0 (and DeleteGraphPlot) ends
// that. A point that leaves every range as it is costs the drawing of its own dot only.
int SetChartXStep(int panel, int control, double step);

// Removes every plot (curves, points, texts); the cursor stays.
int DeleteGraphPlot(int panel, int control);
// One curve of `count` values at x = 0, 1, 2, ...; lines joined, a small dot at every point.
// Returns a plot handle > 0.
int PlotY(int panel, int control, const double* values, int count, int colour, LineStyle style);
// One single point with a dot marker (colour may be COLOUR_TRANSPARENT for anchors).
int PlotPoint(int panel, int control, double x, double y, int colour);
int PlotText(int panel, int control, double x, double y, const std::string& text, int colour);
// Redraws now (normally redraws are queued).
int RefreshGraph(int panel, int control);
// Brings the axis ranges up to date with the plots now, without drawing (a redraw does it too).
int UpdateGraphRanges(int panel, int control);
// Asks for a redraw, merged with the other changes of the moment (at most ~10 a second).
int RequestGraphRedraw(int panel, int control);
// Repaints the cursor's layer alone (the cursor and what moves with it); when a redraw waits
// anyway, that redraw shows it.
int RefreshGraphCursor(int panel, int control);

// Cursor 1: a vertical line the user drags or moves with the arrow keys (raises EVENT_COMMIT).
int GetGraphCursor(int panel, int control, double* x, double* y);
int SetGraphCursor(int panel, int control, double x, double y);
// Back to the full view after the user zoomed or panned.
int ResetChartView(int panel, int control);

}  // namespace ui
