// Temporary stand-ins for modules that have not landed yet; their real definitions replace these.
#include <map>
#include <string>

#include "chart/Chart.h"
#include "data/Download.h"
#include "data/Live.h"
#include "local/Local.h"
#include "platform/Chart.h"
#include "platform/Table.h"

namespace { std::map<std::string, std::string, std::less<>>& pendingTexts() { static std::map<std::string, std::string, std::less<>> texts; return texts; } }
__attribute__((weak)) LocalSettings local;  // local/
__attribute__((weak)) const std::string& uiText(std::string_view key) { return pendingTexts()[std::string(key)]; }  // local/
__attribute__((weak)) void setUiText(std::string_view key, std::string_view text) { pendingTexts()[std::string(key)] = std::string(text); }  // local/
__attribute__((weak)) ChartState chart;  // chart/
__attribute__((weak)) void xLabelString() {}  // chart/
__attribute__((weak)) int updatePoint() { return 0; }  // data/ (download)
__attribute__((weak)) int updateRealTimePoint() { return 0; }  // data/ (live monitoring)
namespace ui {
__attribute__((weak)) int SetAxisName(int, int, Axis, const std::string&) { return 0; }  // platform/ chart
__attribute__((weak)) int SetAxisVisible(int, int, Axis, int) { return 0; }  // platform/ chart
__attribute__((weak)) int SetTableColumnLabel(int, int, int, const std::string&) { return 0; }  // platform/ table
}  // namespace ui
