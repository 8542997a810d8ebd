// Temporary stand-ins until the modules that own them land; removed at integration.
#include <string>

#include "chart/Chart.h"
#include "data/Download.h"
#include "data/Live.h"
#include "platform/Chart.h"
#include "platform/Table.h"

__attribute__((weak)) int updatePoint() { return 0; }          // data/ (record download)
__attribute__((weak)) int updateRealTimePoint() { return 0; }  // data/ (live monitoring)
__attribute__((weak)) ChartState chart;                        // chart/ (monitor chart)
__attribute__((weak)) void xLabelString() {}                   // chart/ (monitor chart)
__attribute__((weak)) void updateMonitorChart() {}             // chart/ (monitor chart)
namespace ui {
__attribute__((weak)) int SetAxisName(int, int, Axis, const std::string&) { return 0; }         // platform/ (chart)
__attribute__((weak)) int SetAxisVisible(int, int, Axis, int) { return 0; }                     // platform/ (chart)
__attribute__((weak)) int SetChartCaption(int, int, const std::string&) { return 0; }           // platform/ (chart)
__attribute__((weak)) int SetTableColumnLabel(int, int, int, const std::string&) { return 0; }  // platform/ (table)
}  // namespace ui
