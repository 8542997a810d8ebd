/*
 * Keeps the figures, limit lines and panel grid of the monitor chart in step with its visible x
 * range, all through the shared `analysis` state. Chart events, live readings, hidden curves and
 * new limits lead to updateStatisticsRange, which either adds the new records to the held figures
 * or has computeAll take a full pass, then fills the panel. A full pass is skipped when its inputs
 * equal those of the last one. Code that changes hidden slots or limits must write the state first
 * and call refreshStatistics afterwards, because the incremental path goes on with the old limits.
 */
#include "analysis/ChartStatistics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "chart/Chart.h"
#include "clock/Clock.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/ChannelTexts.h"
#include "local/Format.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/ChartView.h"
#include "platform/Ui.h"
#include "state/AppState.h"
#include "state/AuditNote.h"

namespace {

constexpr int chartControl = layout::MONITOR_CHART;
// A drag or a turn of the wheel moves the range many times a second: the panel follows once the
// chart has been painted, at most this often, so panning keeps its frame rate.
constexpr int rangeRefreshMs = 120;

// displaySlot gives a channel number, of which 1 to 5 are accepted: channel 3 reads
// store.channelData[2]. Null means there is nothing to count, and slotInStatistics relies on that.
const double* slotValues(int slot) {
    const int channel = displaySlot(slot);
    if (channel < 1 || channel > 5) return nullptr;
    return store.channelData[channel - 1];
}

// recordCount may exceed the cap, so every index taken from here stays below maxStoreRecords.
int32_t heldRecords() {
    return store.recordCount < maxStoreRecords ? store.recordCount : maxStoreRecords;
}

// An index out of range gives an empty text; this covers the -1 that the statistics use for "no
// such record".
std::string recordTime(int32_t index) {
    if (index < 0 || index >= heldRecords() || store.recordTimes == nullptr) return {};
    std::string date, time;
    cRtc2Rtc(store.recordTimes[index], &date, &time);
    return date + " " + time;
}

// The number behind an absent limit is ignored: two sets without a high limit are equal even if
// their high fields differ.
bool sameLimits(const ChannelLimits& a, const ChannelLimits& b) {
    return a.hasLow == b.hasLow && a.hasHigh == b.hasHigh && (!a.hasLow || a.low == b.low) &&
           (!a.hasHigh || a.high == b.high);
}

// An invalid pass equals nothing, itself included, so clearing pass.valid is enough to force a
// recount. The values are compared as pointers, so data changed in place must show as another
// storeRevision, or the old figures would stay.
bool samePass(const StatisticsPass& a, const StatisticsPass& b) {
    if (!a.valid || !b.valid || a.storeRevision != b.storeRevision || a.first != b.first ||
        a.last != b.last) {
        return false;
    }
    for (int k = 0; k < 5; ++k) {
        if (a.values[k] != b.values[k] || a.scale[k] != b.scale[k] || a.decimals[k] != b.decimals[k] ||
            !sameLimits(a.limits[k], b.limits[k])) {
            return false;
        }
    }
    return true;
}

// Describes the pass it is about to make and counts only if that differs from the last one.
// analysis.first and analysis.last must be set beforehand.
void computeAll() {
    StatisticsPass pass;
    pass.valid = true;
    pass.storeRevision = store.revision;
    pass.first = analysis.first;
    pass.last = analysis.last;
    for (int slot = 1; slot <= 5; ++slot) {
        pass.limits[slot - 1] = slotLimits(slot);
        // A slot left out keeps its null pointer, so hiding or showing a curve makes the pass
        // differ and leads to a recount.
        if (!slotInStatistics(slot) || analysis.last < analysis.first) continue;
        pass.values[slot - 1] = slotValues(slot);
        pass.scale[slot - 1] = slotScale(slot);
        pass.decimals[slot - 1] = slotReadoutDecimals(slot);
    }
    if (samePass(pass, analysis.pass)) return;
    for (int k = 0; k < 5; ++k) {
        // The limits are kept beside the figures, so records added later and the panel's rows use
        // the ones the count was made with.
        analysis.limitsUsed[k] = pass.limits[k];
        analysis.slotStatistics[k] = ChannelStatistics{};
        if (pass.values[k] == nullptr) continue;
        analysis.slotStatistics[k] = computeStatistics(pass.values[k], pass.first, pass.last, pass.limits[k],
                                                       pass.scale[k], pass.decimals[k]);
    }
    analysis.pass = pass;
}

// Rows are built only while the panel is unfolded. The figures are kept up while it is folded, so
// unfolding needs no recount.
void showPanel() {
    const int panel = app.monitorPanel;
    ui::SetCtrlAttribute(panel, layout::MONITOR_STATISTICS_TOGGLE, ui::Attr::Caption, textOr("StatToggle"));
    ui::SetCtrlAttribute(panel, layout::MONITOR_LIMITS_BUTTON, ui::Attr::Caption, textOr("StatLimits"));
    ui::SetCtrlAttribute(panel, layout::MONITOR_STATISTICS, ui::Attr::Visible, analysis.panelShown ? 1 : 0);
    if (analysis.panelShown) ui::SetCtrlGrid(panel, layout::MONITOR_STATISTICS, statisticsRows());
}

void drawLimitLines() {
    const int panel = app.monitorPanel;
    // The old lines go first, otherwise each call would put another set on top of them.
    ui::DeleteHorizontalLines(panel, chartControl);
    if (store.recordCount <= 0) return;
    for (int slot = 1; slot <= 5; ++slot) {
        if (!slotInStatistics(slot)) continue;
        const ChannelLimits limits = slotLimits(slot);
        const double scale = slotScale(slot);
        const ui::Axis axis = slotOnRightAxis(slot) ? ui::Axis::Right : ui::Axis::Left;
        const int colour = chart.slotColours[slot - 1];
        const int decimals = slotReadoutDecimals(slot);
        // Limits are in shown units and stored values times the scale give those, so the division
        // takes a limit back to stored units. With a scale of 10, a limit of 50 is drawn at 5 and
        // still labelled 50.
        if (limits.hasHigh)
            ui::PlotHorizontalLine(panel, chartControl, axis, limits.high / scale, colour,
                                   fixedText(limits.high, decimals));
        if (limits.hasLow)
            ui::PlotHorizontalLine(panel, chartControl, axis, limits.low / scale, colour,
                                   fixedText(limits.low, decimals));
    }
}

// Only hides, never shows: hiddenSlots 5 (binary 101) hides slots 1 and 3. Curves are addressed by
// colour here, as in the label click, so slotColours must hold the colours they were plotted with.
void applyHiddenCurves() {
    for (int slot = 1; slot <= 5; ++slot) {
        if (analysis.hiddenSlots & (1 << (slot - 1))) {
            ui::SetColourPlotsVisible(app.monitorPanel, chartControl, chart.slotColours[slot - 1], 0);
        }
    }
}

void chartViewCallback(int event, int data) {
    if (event == ui::CHART_RANGE_CHANGED) {
        // The first change starts the timer and later ones are absorbed until it fires. The range
        // is read only then, so changes at 0, 40 and 100 ms end in one count of the latest range.
        if (analysis.refreshPending) return;
        analysis.refreshPending = true;
        ui::CallLater(rangeRefreshMs, [] {
            // A refresh made by another route in the meantime has cleared the flag, and this one
            // then has nothing left to do.
            if (!analysis.refreshPending) return;
            analysis.refreshPending = false;
            refreshStatistics();
        });
    } else if (event == ui::CHART_LABEL_CLICKED) {
        for (int slot = 1; slot <= 5; ++slot) {
            // A label click reports the colour of the curve, which is looked up here; the first
            // slot with that colour is toggled.
            if (chart.slotColours[slot - 1] == data) {
                toggleSlotCurve(slot);
                break;
            }
        }
    }
}

}  // namespace

// The range check comes first because the shifts and array accesses that follow need slot - 1 to
// lie in 0 to 4.
bool slotInStatistics(int slot) {
    if (slot < 1 || slot > 5 || !slotCharted(slot)) return false;
    if (analysis.hiddenSlots & (1 << (slot - 1))) return false;
    // Slot k always carries raw field k, so its recording bit is bit k - 1.
    return (store.logChannelMask & (1 << (slot - 1))) != 0 && slotValues(slot) != nullptr;
}

void updateStatisticsRange(double from, double to) {
    int32_t first = 0, last = -1;
    // An empty range is written as 0 to -1, so last < first is the test for it everywhere.
    if (!recordsInRange(from, to, heldRecords(), &first, &last)) {
        first = 0;
        last = -1;
    }
    // Records can be added to a minimum or a sum but not taken out again, so the shortcut needs
    // the same first record, a range that held something and an end that did not move back. From
    // 0..99 to 0..100 only record 100 is added; 10..100 is counted afresh.
    const bool extends = analysis.rangeKnown && first == analysis.first && analysis.last >= analysis.first &&
                         last >= analysis.last;
    analysis.rangeFrom = from;
    analysis.rangeTo = to;
    analysis.rangeKnown = true;
    if (extends) {
        for (int slot = 1; slot <= 5; ++slot) {
            if (!slotInStatistics(slot)) continue;
            const double* values = slotValues(slot);
            const double scale = slotScale(slot);
            const int decimals = slotReadoutDecimals(slot);
            // addRecord must get the records in order and without a gap, as it continues an open
            // excursion from the one before. The values are scaled and rounded just as in the full
            // pass, so both ways give figures by the same rule.
            for (int32_t i = analysis.last + 1; i <= last; ++i) {
                addRecord(analysis.slotStatistics[slot - 1], analysis.limitsUsed[slot - 1], i,
                          shownValue(values[i] * scale, decimals));
            }
        }
        analysis.last = last;
        analysis.pass.valid = false;  // the figures no longer match a single pass
    } else {
        analysis.first = first;
        analysis.last = last;
        computeAll();
    }
    showPanel();
}

// Clearing refreshPending also disarms a timer that is still waiting.
void refreshStatistics() {
    analysis.refreshPending = false;
    double from = 0.0, to = -1.0;
    // Without a readable range the figures and the panel stay as they are.
    if (ui::GetChartXRange(app.monitorPanel, chartControl, &from, &to) < 0) return;
    analysis.rangeKnown = false;  // limits or hidden curves may have changed: no shortcut
    updateStatisticsRange(from, to);
}

// The reading must already be in the store, since its index is taken from the record count. If the
// range ends before it, the end moves up: after 0 to 119, record 120 makes the end 120 and one
// record is added. An end of 500 is kept and clipped to the records held.
void statisticsRecordAdded() {
    const int32_t newest = heldRecords() - 1;
    if (newest == 0 || newest % 1000 == 0) {
        // The live chart was emptied or grew a new block: lines and hidden point sets again.
        drawLimitLines();
        applyHiddenCurves();
    }
    // Live readings arrive in order; while the chart reaches past the newest record it is added alone.
    const double to =
        analysis.rangeKnown && analysis.rangeTo >= newest ? analysis.rangeTo : static_cast<double>(newest);
    double from = analysis.rangeKnown ? analysis.rangeFrom : 0.0;
    // The first record of an emptied chart must not be added to old figures, and an old start such
    // as 300 would leave it out.
    if (newest == 0) {
        analysis.rangeKnown = false;
        from = 0.0;
    }
    updateStatisticsRange(from, to);
}

// The range is read last, so it is the one the chart has after the hidden curves are gone.
void statisticsChartRedrawn() {
    ui::InstallChartViewCallback(app.monitorPanel, chartControl, &chartViewCallback);
    drawLimitLines();
    applyHiddenCurves();
    refreshStatistics();
}

// The bit is flipped before anything else because drawLimitLines and refreshStatistics both ask
// slotInStatistics, which reads it.
void toggleSlotCurve(int slot) {
    if (slot < 1 || slot > 5) return;
    analysis.hiddenSlots ^= 1 << (slot - 1);
    const bool hidden = (analysis.hiddenSlots & (1 << (slot - 1))) != 0;
    ui::SetColourPlotsVisible(app.monitorPanel, chartControl, chart.slotColours[slot - 1], hidden ? 0 : 1);
    drawLimitLines();
    refreshStatistics();
}

// Nothing is stored until the whole text is understood, so a refusal leaves the former limits in
// force. "2,5 8" sets 2.5 and 8, "- 8" only a high limit, "- -" no limits at all, and an empty
// text returns to the alarm limits. The numbers are in shown units.
bool setTypedLimits(int slot, const std::string& text) {
    if (slot < 1 || slot > 5) return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::string words[2];
    int count = 0;
    for (std::string w; in >> w;) {
        if (count == 2) return false;
        words[count++] = w;
    }
    if (count == 0) {
        // Nothing typed: back to the alarm limits of the dialog.
        analysis.limitsTyped[slot - 1] = false;
        return true;
    }
    // A single word does not tell which limit it means, so it is refused.
    if (count != 2) return false;
    ChannelLimits limits;
    double* values[2] = {&limits.low, &limits.high};
    bool* present[2] = {&limits.hasLow, &limits.hasHigh};
    for (int k = 0; k < 2; ++k) {
        if (words[k] == "-") continue;
        // A decimal comma is accepted, but no thousands separator: "1,234" is 1.234, and "1,234.5"
        // is refused at its second point.
        std::replace(words[k].begin(), words[k].end(), ',', '.');
        const char* begin = words[k].data();
        const char* end = begin + words[k].size();
        // from_chars ignores the locale and stops at the first character it cannot use, so "8C"
        // fails the end test. It also reads "inf" and "nan", which the finite test turns away.
        auto [stop, ec] = std::from_chars(begin, end, *values[k]);
        if (ec != std::errc() || stop != end || !std::isfinite(*values[k])) return false;
        *present[k] = true;
    }
    // Equal limits pass; every value other than that one is then beyond a limit.
    if (limits.hasLow && limits.hasHigh && limits.low > limits.high) return false;
    analysis.typedLimits[slot - 1] = limits;
    analysis.limitsTyped[slot - 1] = true;
    return true;
}

// Formats the held figures without counting, so they must be up to date before the call.
std::vector<ui::GridRow> statisticsRows() {
    const double interval = store.recording.sampleInterval;
    const model::Model& model = model::modelOf(store.recording.deviceType);
    std::vector<ui::GridRow> rows;
    // Every cell of a row says the whole of it to a screen reader: the channel, the figure, its
    // value with the unit, in the words of the language file.
    auto row = [&rows](std::vector<ui::GridCell> cells, const std::string& spoken) {
        for (ui::GridCell& cell : cells) cell.spoken = spoken;
        rows.push_back({std::move(cells)});
    };
    auto cell = [](std::string text) {
        ui::GridCell c;
        c.text = std::move(text);
        return c;
    };
    auto right = [&cell](std::string text) {
        ui::GridCell c = cell(std::move(text));
        c.alignRight = true;
        return c;
    };
    for (int slot = 1; slot <= 5; ++slot) {
        std::string name = slotName(slot);
        if (name.empty()) name = '#' + std::to_string(slot);
        // This test comes before slotInStatistics, which would drop an unrecorded slot without a
        // word.
        if (slotCharted(slot) && (store.logChannelMask & (1 << (slot - 1))) == 0 && store.recordCount > 0) {
            // Off in the recording: its store holds zeros that are no readings.
            const std::string said = textOr("StatNotRecorded");
            rows.push_back({{{name, chart.slotColours[slot - 1], true, false, 1, name + ": " + said},
                             {said, -1, false, false, 1, name + ": " + said}},
                            true});
            continue;
        }
        if (!slotInStatistics(slot)) continue;
        const ChannelStatistics& s = analysis.slotStatistics[slot - 1];
        const ChannelLimits& limits = analysis.limitsUsed[slot - 1];
        const int decimals = slotReadoutDecimals(slot);
        const std::string unit = channelUnit(model, displaySlot(slot), imperial(store.unitCode));
        auto withUnit = [&unit](std::string value) { return unit.empty() ? value : value + " " + unit; };
        const std::string count = std::to_string(s.count) + " " + textOr("StatRecords");
        rows.push_back({{{name, chart.slotColours[slot - 1], true, false, 1, name + ": " + count},
                         {count, -1, false, false, 1, name + ": " + count}},
                        true});
        // Minimum, maximum and their indices mean nothing without a record, as with an empty range
        // or nothing but NaN values.
        if (s.count == 0) continue;
        const std::string at = " " + textOr("RptAt") + " ";
        const std::string minimum = fixedText(s.minimum, decimals), maximum = fixedText(s.maximum, decimals);
        row({cell(textOr("StatMinimum")), right(minimum), cell(recordTime(s.minimumIndex))},
            name + ", " + textOr("RptMinimum") + ": " + withUnit(minimum) + at + recordTime(s.minimumIndex));
        row({cell(textOr("StatMaximum")), right(maximum), cell(recordTime(s.maximumIndex))},
            name + ", " + textOr("RptMaximum") + ": " + withUnit(maximum) + at + recordTime(s.maximumIndex));
        // The mean gets one more decimal than the readings: 20.1 and 20.2 give 20.15.
        const std::string mean = fixedText(s.mean(), decimals + 1);
        row({cell(textOr("StatMean")), right(mean)}, name + ", " + textOr("RptMean") + ": " + withUnit(mean));
        const std::string excursions = " × " + textOr("StatExcursions");
        // Time and excursions are separate figures: three records in a row beyond the limit at a
        // 60 second interval are 180 seconds but one excursion.
        auto limitRow = [&](bool above, double limit, double seconds, int times) {
            const std::string duration = durationText(seconds);
            const std::string counted = std::to_string(times) + excursions;
            row({cell((above ? "> " : "< ") + fixedText(limit, decimals)), right(duration), cell(counted)},
                name + ", " + textOr(above ? "RptTimeAbove" : "RptTimeBelow") + " (" +
                    withUnit(fixedText(limit, decimals)) + "): " + duration + ", " + std::to_string(times) +
                    " " + textOr("RptExcursionsShort"));
        };
        if (limits.hasHigh) limitRow(true, limits.high, s.secondsAbove(interval), s.excursionsAbove);
        if (limits.hasLow) limitRow(false, limits.low, s.secondsBelow(interval), s.excursionsBelow);
        if (s.firstExcursionIndex >= 0) {
            ui::GridCell first = cell(textOr("StatFirstExcursion"));
            // The label fills two columns, so the time lands in the third, under those of the
            // minimum and maximum.
            first.span = 2;
            row({first, cell(recordTime(s.firstExcursionIndex))},
                name + ", " + textOr("RptFirstExcursion") + ": " + recordTime(s.firstExcursionIndex));
        }
    }
    // The grid always gets at least one row, for example when every curve is hidden.
    if (rows.empty()) rows.push_back({{cell(textOr("StatNone"))}});
    return rows;
}

int cStatisticsCallBack(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) return 0;
    int shown = 0;
    ui::GetCtrlVal(panel, control, &shown);
    analysis.panelShown = shown != 0;
    showPanel();
    return 0;
}

namespace {

// The classic locale writes a decimal point and no digit grouping, the form setTypedLimits can
// read back.
std::string limitText(bool has, double value) {
    if (!has) return {};
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

}  // namespace

// One form for every channel of the records: its low and high limit, or the alarm limits of the
// logger settings, or none.
namespace {

// A slot's limits as the audit trail names them: "alarm" (the logger's alarm limits), else the
// typed low and high ("-" for none).
std::string slotLimitsText(int slot) {
    if (!analysis.limitsTyped[slot - 1]) return "alarm";
    const ChannelLimits& typed = analysis.typedLimits[slot - 1];
    const std::string low = limitText(typed.hasLow, typed.low), high = limitText(typed.hasHigh, typed.high);
    return (low.empty() ? "-" : low) + " " + (high.empty() ? "-" : high);
}

}  // namespace

int cLimitsCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) return 0;
    const model::Model& row = model::modelOf(store.recording.deviceType);
    std::vector<int> slots;
    std::vector<ui::FormRow> rows;
    for (int slot = 1; slot <= 5; ++slot) {
        // Hidden curves are not left out here, so their limits can still be edited.
        if (!slotCharted(slot) || (store.logChannelMask & (1 << (slot - 1))) == 0) continue;
        ui::FormRow form;
        form.label = withUnit(slotName(slot), channelUnit(row, displaySlot(slot), imperial(store.unitCode)));
        const ChannelLimits& typed = analysis.typedLimits[slot - 1];
        if (!analysis.limitsTyped[slot - 1]) {
            // The choice numbers follow the order of `choices` below: 0 own limits, 1 alarm
            // limits, 2 none. Reordering that list means changing them here and after the form.
            form.choice = 1;
        } else if (!typed.hasLow && !typed.hasHigh) {
            form.choice = 2;
        } else {
            form.first = limitText(typed.hasLow, typed.low);
            form.second = limitText(typed.hasHigh, typed.high);
        }
        slots.push_back(slot);
        rows.push_back(form);
    }
    if (rows.empty()) {
        sendWarnMessage(textOr("StatLimitsNoChannel"));
        return 0;
    }
    const std::vector<std::string> fields = {textOr("RptLowLimit"), textOr("RptHighLimit")};
    const std::vector<std::string> choices = {textOr("StatLimitsOwn"), textOr("StatLimitsFromAlarm"),
                                              textOr("StatLimitsNone")};
    std::vector<std::string> labels;
    // The labels are copied before the form gets `rows` to write to; index k then names the same
    // slot in `slots`, `rows` and `labels`.
    for (const ui::FormRow& form : rows) labels.push_back(form.label);
    if (ui::FormPopup(textOr("StatLimitsTitle"), textOr("StatLimitsForm"), fields, choices, &rows) !=
        ui::PROMPT_OK) {
        return 0;
    }
    std::string refused;
    for (size_t k = 0; k < rows.size(); ++k) {
        const ui::FormRow& form = rows[k];
        std::string text;
        // An empty field becomes "-", so a high limit of 8 alone gives "- 8". Choice 1 leaves the
        // text empty, which setTypedLimits takes as a return to the alarm limits.
        if (form.choice == 0) {
            text = (form.first.empty() ? "-" : form.first) + " " + (form.second.empty() ? "-" : form.second);
        } else if (form.choice == 2) {
            text = "- -";
        }
        // A row that is not understood keeps what it had; the others take effect.
        const std::string before = slotLimitsText(slots[k]);
        if (!setTypedLimits(slots[k], text)) {
            refused += (refused.empty() ? "" : ", ") + labels[k];
        } else if (const std::string after = slotLimitsText(slots[k]); after != before) {
            // Only a real change is noted, for example value "2 8" where it was "alarm";
            // confirming the form unchanged leaves no entry.
            noteAudit({"setting", "", "",
                       "setting=limits\nchannel=" + std::to_string(slots[k]) + "\nvalue=" + after +
                           "\nwas=" + before});
        }
    }
    // Once for all rows, and also when some were refused, as the others have taken effect.
    drawLimitLines();
    refreshStatistics();
    if (!refused.empty()) {
        sendWarnMessage(textOr("StatLimitsRefused"));
        ui::MessagePopup(textOr("StatLimitsTitle"), textOr("StatLimitsRefused") + "\n\n" + refused);
    }
    return 0;
}

// app.monitorPanel must be set by now. The toggle is given the state's value so that the two agree
// from the start.
void installStatisticsCallbacks() {
    const int m = app.monitorPanel;
    ui::InstallCtrlCallback(m, layout::MONITOR_STATISTICS_TOGGLE, &cStatisticsCallBack, nullptr);
    ui::InstallCtrlCallback(m, layout::MONITOR_LIMITS_BUTTON, &cLimitsCallBack, nullptr);
    ui::InstallChartViewCallback(m, chartControl, &chartViewCallback);
    ui::SetCtrlVal(m, layout::MONITOR_STATISTICS_TOGGLE, analysis.panelShown ? 1 : 0);
    showPanel();
}
