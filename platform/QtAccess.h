#pragma once
// For platform files only (chart, table, printing, bitmaps) and for tests: the Qt objects behind
// panel handles and control ids.

#include <QWidget>
#include <string>

#include "platform/QtText.h"

namespace ui::qt {

QWidget* panelWidget(int panel);            // nullptr when the handle is unknown
QWidget* widgetOf(int panel, int control);  // nullptr when unknown
int panelLayoutId(int panel);               // layout::Panel of a handle, 0 when unknown
// Runs the callback installed on a control / panel with an event, as user input would.
int raiseCtrlEvent(int panel, int control, int event, int eventData1 = 0, int eventData2 = 0);
int raisePanelEvent(int panel, int event, int eventData1 = 0, int eventData2 = 0);

}  // namespace ui::qt
