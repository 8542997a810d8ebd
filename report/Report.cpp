/*
 * Builds the PDF report of a recording and writes it to disk. collectReport copies the shared
 * store, chart and analysis state into a ReportData, buildDocument turns that copy into text
 * lines, chart panels and tables, and writeReportDocument draws them into a file that is replaced
 * atomically. The menu callback runs these steps in that order, with the drawing on a worker
 * thread, while writeReport does the same in one blocking call. Collecting must come first and on
 * the caller's side, because the later steps take the records from the copy and not from the
 * store. The audit entry follows only a successful write.
 */
#include "report/Report.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "analysis/ChartStatistics.h"
#include "chart/Chart.h"
#include "clock/Clock.h"
#include "data/Hooks.h"
#include "data/Store.h"
#include "link/Link.h"
#include "local/ChannelTexts.h"
#include "local/FileTexts.h"
#include "local/Format.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/AtomicFile.h"
#include "platform/Background.h"
#include "platform/Ini.h"
#include "platform/PdfDocument.h"
#include "platform/Ui.h"
#include "state/AppState.h"
#include "state/AuditNote.h"
#include "state/Version.h"

namespace {

// Seconds from 1970-01-01 to 2010-01-01, the origin of the logger's clock.
constexpr double deviceEpoch = 1262304000.0;

// Strips leading spaces only; trailing spaces and tabs stay, and a text of nothing but spaces
// becomes empty.
std::string trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(' ');
    return begin == std::string::npos ? std::string() : text.substr(begin);
}

// Takes raw logger time, in seconds on the logger's own clock, without adding deviceEpoch; that
// offset is only for the chart's axis.
std::string recordTime(uint32_t time, int dateOrder) {
    std::string date, clock;
    cRtc2Rtc(time, &date, &clock, dateOrder);
    return date + " " + clock;
}

// The time of record `index` of the report's own copy.
std::string recordTime(const ReportData& data, int32_t index) {
    // The index is not checked, so it must lie within the copied times. An index of -1, as used
    // for "no excursion", has to be caught by the caller first.
    return recordTime(data.times[static_cast<size_t>(index)], data.dateOrder);
}

// "Page %1 of %2" style: %1 replaced by the value.
std::string fill(std::string pattern, const std::string& value) {
    // A translated pattern that lacks the mark still shows the value, appended after a space:
    // "Page" with 3 gives "Page 3".
    const size_t at = pattern.find("%1");
    if (at == std::string::npos) return pattern + " " + value;
    return pattern.replace(at, 2, value);
}

// The extra decimals are for derived figures such as the mean, which can be finer than one
// reading: a channel with 1 decimal shows its mean with 2.
std::string valueWithUnit(double value, const ReportChannel& channel, int extraDecimals = 0) {
    std::string text = fixedText(value, channel.decimals + extraDecimals);
    if (!channel.unit.empty()) text += " " + channel.unit;
    return text;
}

// "%1 to %2 (%3), peak %4 at %5": one excursion in a line.
std::string eventText(const ReportData& data, const ReportChannel& c, const Excursion& e) {
    std::string text = textOr("RptEventText");
    // The end is one interval past the last record outside the limit, because that record stands
    // for the whole interval after it. With a 300 s interval and a last record at 10:00:00, the
    // line ends at 10:05:00.
    const std::string parts[5] = {
        recordTime(data, e.first),
        recordTime(data.times[static_cast<size_t>(e.last)] + static_cast<uint32_t>(data.interval),
                   data.dateOrder),
        durationText(e.seconds(data.interval)), valueWithUnit(e.peak, c), recordTime(data, e.peakIndex)};
    for (int k = 0; k < 5; ++k) {
        // The marks are searched by number, so a translation may put them in another order or
        // leave some out. Only the first occurrence of each is replaced.
        const std::string mark = "%" + std::to_string(k + 1);
        const size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, mark.size(), parts[k]);
    }
    return text;
}

// The excursions of a long list told by three: the earliest, the longest and the furthest beyond.
void addExcursionSummary(std::vector<ui::PdfLine>& lines, const ReportData& data, const ReportChannel& c) {
    const ExcursionSummary summary = summarizeExcursions(c.excursions, c.limits);
    if (summary.first < 0) return;
    // These are indexes into the channel's excursion list and may coincide: a channel with a
    // single excursion shows it under all three labels.
    const std::pair<const char*, int> picks[] = {{"RptEventFirst", summary.first},
                                                 {"RptEventLongest", summary.longest},
                                                 {"RptEventWorst", summary.worst}};
    for (const auto& [key, index] : picks) {
        lines.push_back(
            {ui::PdfStyle::Text, textOr(key), eventText(data, c, c.excursions[static_cast<size_t>(index)])});
    }
}

// Writes one channel's section and stops early twice: after the heading when there are no values,
// and after the figures when there are no limits. A verdict line therefore appears only for a
// channel that has both values and limits.
void addChannelLines(std::vector<ui::PdfLine>& lines, const ReportData& data, const ReportChannel& c) {
    using ui::PdfStyle;
    const ChannelStatistics& s = c.statistics;
    lines.push_back({PdfStyle::Heading,
                     textOr("RptChannel") + ": " + (c.name.empty() ? "#" + std::to_string(c.slot) : c.name),
                     ""});
    // Must come before the minimum and maximum lines, which use the statistics' record indexes to
    // look up times.
    if (s.count == 0) {
        lines.push_back({PdfStyle::Text, textOr("RptNoValues"), ""});
        return;
    }
    const std::string at = textOr("RptAt");
    lines.push_back({PdfStyle::Text, textOr("RptMinimum"),
                     valueWithUnit(s.minimum, c) + "   " + at + " " + recordTime(data, s.minimumIndex)});
    lines.push_back({PdfStyle::Text, textOr("RptMaximum"),
                     valueWithUnit(s.maximum, c) + "   " + at + " " + recordTime(data, s.maximumIndex)});
    lines.push_back({PdfStyle::Text, textOr("RptMean"), valueWithUnit(s.mean(), c, 1)});
    // Mean kinetic temperature has a meaning for temperatures only. The activation energy is
    // printed beside it because the figure can't be compared without it.
    if (c.temperature) {
        lines.push_back({PdfStyle::Text, textOr("RptMkt"),
                         valueWithUnit(c.meanKinetic, c, 1) + "   (" +
                             fill(textOr("RptActivation"), fixedText(data.activationEnergy, 5)) + ")"});
    }
    if (!c.hasLimits()) {
        lines.push_back({PdfStyle::Text, textOr("RptLimits"), textOr("RptNoLimits")});
        return;
    }
    lines.push_back({PdfStyle::Text, textOr("RptLimits"),
                     c.limitsTyped ? textOr("RptLimitsTyped") : textOr("RptLimitsAlarm")});
    const double interval = data.interval;
    if (c.limits.hasHigh) {
        lines.push_back({PdfStyle::Text, textOr("RptHighLimit"), valueWithUnit(c.limits.high, c)});
    }
    if (c.limits.hasLow) {
        lines.push_back({PdfStyle::Text, textOr("RptLowLimit"), valueWithUnit(c.limits.low, c)});
    }
    lines.push_back(
        {PdfStyle::Text, textOr("RptExcursions"), std::to_string(s.excursionsAbove + s.excursionsBelow)});
    // The time outside is shown only for a limit that is set, so a channel with just a high limit
    // has no line for time below. The counts in brackets are excursions first, then single
    // records.
    if (c.limits.hasHigh) {
        lines.push_back({PdfStyle::Text, textOr("RptTimeAbove"),
                         durationText(s.secondsAbove(interval)) + "   (" + std::to_string(s.excursionsAbove) +
                             " " + textOr("RptExcursionsShort") + ", " + std::to_string(s.recordsAbove) +
                             " " + textOr("RptRecordsShort") + ")"});
    }
    if (c.limits.hasLow) {
        lines.push_back({PdfStyle::Text, textOr("RptTimeBelow"),
                         durationText(s.secondsBelow(interval)) + "   (" + std::to_string(s.excursionsBelow) +
                             " " + textOr("RptExcursionsShort") + ", " + std::to_string(s.recordsBelow) +
                             " " + textOr("RptRecordsShort") + ")"});
    }
    // A negative index means that no record was outside the limits, so it must not reach
    // recordTime.
    lines.push_back(
        {PdfStyle::Text, textOr("RptFirstExcursion"),
         s.firstExcursionIndex >= 0 ? recordTime(data, s.firstExcursionIndex) : textOr("RptNone")});
    addExcursionSummary(lines, data, c);
    if (c.passed()) {
        lines.push_back({PdfStyle::Pass, textOr("RptPass"), ""});
    } else {
        // The count is the sum of both directions, the same sum as in the excursions line above: 2
        // above and 1 below report 3.
        lines.push_back({PdfStyle::Fail,
                         fill(textOr("RptFail"), std::to_string(s.excursionsAbove + s.excursionsBelow)), ""});
    }
}

std::string originText(const ReportData& data) {
    switch (data.origin) {
        case RecordsOrigin::Download:
            return textOr("RptFromDownload");
        case RecordsOrigin::File:
            return textOr("RptFromFile");
        case RecordsOrigin::Live:
            return textOr("RptFromLive");
        case RecordsOrigin::None:
            break;
    }
    return "-";
}

// Gives the start mode as text. Mode 5 uses the text key numbered 4, values above 20 mean a start
// at a set time, which is added, and any other value is printed as its bare number, so an
// unexpected mode stays visible.
std::string startModeText(const LoggerProgramming& plan, int dateOrder) {
    switch (plan.startMode) {
        case 1:
            return textOr("StartMode1");
        case 2:
            return textOr("StartMode2");
        case 3:
            return textOr("StartMode3");
        case 5:
            return textOr("StartMode4");
        default:
            break;
    }
    if (plan.startMode > 20) return textOr("StartMode5") + ": " + recordTime(plan.start, dateOrder);
    return std::to_string(plan.startMode);
}

// Tells three cases apart: no lookup was made, which leaves the section out; a lookup that found
// nothing, which is said in one line; and a known plan, which is listed in full.
void addPlanLines(std::vector<ui::PdfLine>& lines, const ReportData& data) {
    using ui::PdfStyle;
    if (!data.planAsked) return;
    lines.push_back({PdfStyle::Heading, textOr("RptPlan"), ""});
    if (!data.planKnown) {
        lines.push_back({PdfStyle::Text, textOr("RptPlanUnknown"), ""});
        return;
    }
    const LoggerProgramming& p = data.plan;
    lines.push_back({PdfStyle::Text, textOr("RptPlanSent"), p.sentAt});
    lines.push_back({PdfStyle::Text, textOr("RptPlanPoints"), std::to_string(p.points)});
    lines.push_back({PdfStyle::Text, textOr("RptInterval"),
                     std::to_string(p.interval) + " s  (" + durationText(p.interval) + ")"});
    lines.push_back({PdfStyle::Text, textOr("RptPlanStart"), startModeText(p, data.dateOrder)});
    lines.push_back(
        {PdfStyle::Text, textOr("RptUnit"), imperial(p.unit) ? textOr("Unit2") : textOr("Unit1")});
    const model::Model& info = model::modelOf(data.deviceType);
    for (int i = 0; i < 4; ++i) {
        // The four alarms are two per channel, high before low: i = 0 and 1 belong to channel 1, i
        // = 2 and 3 to channel 2. The same i selects the bit in alarmMask and the entry in
        // alarmTenths. Channels missing from the model's mask are skipped.
        const int channel = 1 + i / 2;
        if ((info.mask & (1 << (channel - 1))) == 0) continue;
        const std::string name =
            channelName(info, channel) + ": " + textOr(i % 2 == 0 ? "RptHighLimit" : "RptLowLimit");
        const bool on = (p.alarmMask & (1 << i)) != 0;
        const std::string unit = channelUnit(info, channel, imperial(p.unit));
        lines.push_back({PdfStyle::Text, name,
                         on ? fixedText(p.alarmTenths[i] / 10.0, 1) + (unit.empty() ? "" : " " + unit)
                            : textOr("RptPlanAlarmOff")});
    }
    lines.push_back({PdfStyle::Mono, textOr("RptPlanCommand"), p.command});
}

// Lays out the whole document from the copied data: identity, summary, plan, channels and result
// as lines, then charts, record table, excursion appendix and signature block. The settings decide
// the paper only; the activation energy printed is the one stored in the data, which the figures
// were computed with.
ui::PdfDocument buildDocument(const ReportData& data, const ReportSettings& settings) {
    using ui::PdfStyle;
    ui::PdfDocument doc;
    const std::string title = textOr("RptTitle");
    doc.title = title + (data.loggerId.empty() ? "" : " " + data.loggerId);
    doc.creator = data.program;
    // Paper 2 forces Letter, 0 follows the locale, and 1 falls through both tests to the other
    // size.
    doc.letter = settings.paper == 2 || (settings.paper == 0 && ui::LocaleUsesLetter());
    doc.pageText = textOr("PageOf");
    doc.footer = title + "  " + (data.loggerId.empty() ? "" : "ID1=" + data.loggerId + "  ") + data.program +
                 "  " + data.created + " UTC" + data.timeZone;

    auto& lines = doc.lines;
    lines.push_back({PdfStyle::Title, title, ""});
    lines.push_back({PdfStyle::Heading, textOr("RptIdentity"), ""});
    lines.push_back({PdfStyle::Text, textOr("RptLoggerId"), data.loggerId.empty() ? "-" : data.loggerId});
    std::string model = data.modelCode.empty() ? "-" : data.modelCode;
    model += " (" + textOr("RptType") + " " + std::to_string(data.deviceType) + ")";
    lines.push_back({PdfStyle::Text, textOr("RptModel"), model});
    lines.push_back({PdfStyle::Text, textOr("RptFirmware"), data.firmware.empty() ? "-" : data.firmware});
    lines.push_back({PdfStyle::Text, textOr("RptOrigin"), originText(data)});
    if (!data.downloadTime.empty()) {
        lines.push_back({PdfStyle::Text, textOr("RptDownloaded"), data.downloadTime});
    }
    lines.push_back(
        {PdfStyle::Text, textOr("RptFile"), data.filePath.empty() ? textOr("RptNoFile") : data.filePath});
    std::string hash = data.sha256;
    // No file and an unreadable file are different answers: the first has nothing to hash, the
    // second names the problem met while reading.
    if (data.filePath.empty()) {
        hash = textOr("RptNoHash");
    } else if (hash.empty()) {
        hash = textOr("RptHashFailed") + " " + data.fileProblem;
    }
    lines.push_back({data.sha256.empty() ? PdfStyle::Text : PdfStyle::Mono, "SHA-256", hash});
    // The line above keeps the hash recorded with the data; this one adds the hash of the file as
    // it is now, or the reason it could not be read.
    if (data.fileChanged) {
        lines.push_back({PdfStyle::Text, textOr("RptFileChanged"),
                         data.currentSha256.empty() ? textOr("RptHashFailed") + " " + data.fileProblem
                                                    : data.currentSha256});
    }
    lines.push_back({PdfStyle::Text, textOr("RptProgram"), data.program});
    lines.push_back({PdfStyle::Text, textOr("RptCreated"), data.created});
    lines.push_back(
        {PdfStyle::Text, textOr("RptTimeZone"), "UTC" + data.timeZone + "  " + textOr("RptTimeZoneNote")});
    if (!data.comment.empty()) lines.push_back({PdfStyle::Text, textOr("RptComment"), data.comment});

    lines.push_back({PdfStyle::Heading, textOr("RptSummary"), ""});
    if (data.records > 0) {
        lines.push_back(
            {PdfStyle::Text, textOr("RptFirstRecord"), recordTime(data.firstTime, data.dateOrder)});
        lines.push_back({PdfStyle::Text, textOr("RptLastRecord"), recordTime(data.lastTime, data.dateOrder)});
    }
    lines.push_back({PdfStyle::Text, textOr("RptRecordCount"), std::to_string(data.records)});
    lines.push_back({PdfStyle::Text, textOr("RptInterval"),
                     std::to_string(data.interval) + " s  (" + durationText(data.interval) + ")"});
    // Runs from the first to the last record, without the interval after the last one: three
    // records 60 s apart make a trip of 120 s, although each excursion counts its last record's
    // interval.
    lines.push_back(
        {PdfStyle::Text, textOr("RptTrip"),
         durationText(data.records > 0 ? static_cast<double>(data.lastTime - data.firstTime) : 0.0)});
    const std::string unit = data.imperial ? textOr("Unit2") : textOr("Unit1");
    lines.push_back({PdfStyle::Text, textOr("RptUnit"), unit});

    addPlanLines(lines, data);

    // Both flags are needed, since allPassed stays true when no channel has limits and would then
    // claim a pass. Channels without limits don't affect the result.
    bool anyLimits = false, allPassed = true;
    for (const ReportChannel& c : data.channels) {
        addChannelLines(lines, data, c);
        if (c.hasLimits()) {
            anyLimits = true;
            allPassed = allPassed && c.passed();
        }
    }
    for (const std::string& name : data.unrecorded) {
        lines.push_back({PdfStyle::Heading, textOr("RptChannel") + ": " + name, ""});
        lines.push_back({PdfStyle::Text, textOr("RptNotRecorded"), ""});
    }
    lines.push_back({PdfStyle::Heading, textOr("RptResult"), ""});
    if (!anyLimits) {
        lines.push_back({PdfStyle::Text, textOr("RptNoLimitsAtAll"), ""});
    } else if (allPassed) {
        lines.push_back({PdfStyle::Pass, textOr("RptAllPass"), ""});
    } else {
        lines.push_back({PdfStyle::Fail, textOr("RptSomeFail"), ""});
    }

    // The charts of the whole recording, one a quantity: a pressure near 1000 hPa and a humidity
    // near 40 %RH on one axis would leave both flat lines.
    doc.chart.title = textOr("RptChart");
    doc.chart.dateOrder = data.dateOrder;
    doc.chart.keys.reserve(data.times.size());
    // The chart's keys are seconds from 1970, so a logger time of 0 becomes 1262304000. The shaded
    // ranges below must use the same offset to line up with the curves.
    for (uint32_t time : data.times) doc.chart.keys.push_back(time + deviceEpoch);
    std::vector<std::string> quantities;
    for (const ReportChannel& c : data.channels) {
        // Keeps the captions in order of first appearance, so the panels follow the channel order.
        // Channels with the same caption share one panel.
        if (std::find(quantities.begin(), quantities.end(), c.caption) == quantities.end())
            quantities.push_back(c.caption);
    }
    for (const std::string& quantity : quantities) {
        ui::PdfChartPanel panel;
        for (const ReportChannel& c : data.channels) {
            if (c.caption != quantity) continue;
            // Evaluated before the curve is added: the first curve labels the panel with its own
            // name, and a second one changes the label to the shared quantity.
            panel.label = panel.curves.empty() ? withUnit(c.name, c.unit) : quantity;
            panel.curves.push_back({withUnit(c.name, c.unit), c.colour, c.values});
            // Each limit as a dashed line in the curve's colour, each excursion shaded behind it.
            if (c.limits.hasHigh) panel.limits.push_back({c.limits.high, c.colour});
            if (c.limits.hasLow) panel.limits.push_back({c.limits.low, c.colour});
            for (const Excursion& e : c.excursions) {
                const double from = data.times[static_cast<size_t>(e.first)] + deviceEpoch;
                // An excursion gets at least one second of width, so that one with a duration of
                // zero still has an area to shade.
                panel.shaded.push_back({from, from + std::max(1.0, e.seconds(data.interval)), c.colour});
            }
        }
        doc.chart.panels.push_back(std::move(panel));
    }

    // Every record, from the report's own copy: the pages may be drawn while new records arrive.
    auto copy = std::make_shared<const ReportData>(data);
    doc.table.title = textOr("RptTable");
    doc.table.rows = data.records;
    doc.table.headers = {textOr("RptIndex"), uiText("TXTDate").empty() ? "Date" : uiText("TXTDate"),
                         uiText("TXTTime").empty() ? "Time" : uiText("TXTTime")};
    for (const ReportChannel& c : data.channels) {
        doc.table.headers.push_back(withUnit(c.name, c.unit));
    }
    // The function holds the shared copy by value, so it stays valid after buildDocument returns
    // and its argument is gone. It writes into existing cells, so the caller must supply at least
    // the three for index, date and time.
    doc.table.row = [copy](int32_t row, std::vector<std::string>& cells) {
        const size_t at = static_cast<size_t>(row);
        cells[0] = std::to_string(row + 1);
        cRtc2Rtc(copy->times[at], &cells[1], &cells[2], copy->dateOrder);
        // Channels start at the fourth cell, and the loop ends at the shorter of the two lists.
        // The table prints each value with the channel's decimals, while the chart gets the
        // unrounded one.
        for (size_t k = 0; k < copy->channels.size() && k + 3 < cells.size(); ++k) {
            cells[k + 3] = fixedText(copy->channels[k].values[at], copy->channels[k].decimals);
        }
    };

    // Every excursion of every channel, in full.
    struct Event {
        const ReportChannel* channel;
        const Excursion* excursion;
    };
    // One flat list across the channels, so that a table row maps directly to an entry. It is
    // built from the copy and not from data, since its pointers must outlive this call.
    auto events = std::make_shared<std::vector<Event>>();
    for (const ReportChannel& c : copy->channels) {
        for (const Excursion& e : c.excursions) events->push_back({&c, &e});
    }
    // Without excursions the appendix is left out, rather than printed as an empty table.
    if (!events->empty()) {
        ui::PdfTable appendix;
        appendix.title = textOr("RptAppendix");
        appendix.headers = {textOr("RptIndex"), textOr("RptChannel"),  textOr("RptLimit"),
                            textOr("RptStart"), textOr("RptDuration"), textOr("RptPeak"),
                            textOr("RptPeakAt")};
        appendix.rows = static_cast<int32_t>(events->size());
        appendix.widths = {0.4, 1.4, 1.1, 1.9, 0.9, 1.0, 1.9};
        // The events point into `copy`, which the row function keeps alive.
        appendix.row = [events, copy](int32_t row, std::vector<std::string>& cells) {
            const Event& ev = (*events)[static_cast<size_t>(row)];
            const Excursion& e = *ev.excursion;
            const ReportChannel& c = *ev.channel;
            cells[0] = std::to_string(row + 1);
            cells[1] = c.name;
            // Shows the limit that was crossed together with the direction: an excursion above a
            // high limit of 8.0 reads "> 8.0" and the unit.
            cells[2] = (e.above ? "> " : "< ") + valueWithUnit(e.above ? c.limits.high : c.limits.low, c);
            cells[3] = recordTime(*copy, e.first);
            cells[4] = durationText(e.seconds(copy->interval));
            cells[5] = valueWithUnit(e.peak, c);
            cells[6] = recordTime(*copy, e.peakIndex);
        };
        doc.appendices.push_back(std::move(appendix));
    }

    // The last page: who reviewed and approved the records, by hand.
    addReviewBlock(doc.closing, data.comment);
    return doc;
}

}  // namespace

// Adds the same three blank lines for each role, to be filled in by hand on paper. The comment is
// repeated here, when there is one, so that it stands on the page that is signed.
void addReviewBlock(std::vector<ui::PdfLine>& closing, const std::string& comment) {
    using ui::PdfStyle;
    closing.push_back({PdfStyle::Heading, textOr("RptReview"), ""});
    if (!comment.empty()) closing.push_back({PdfStyle::Text, textOr("RptComment"), comment});
    const std::string blank = "______________________";
    for (const char* role : {"RptReviewedBy", "RptApprovedBy"}) {
        closing.push_back({PdfStyle::Heading, textOr(role), ""});
        closing.push_back({PdfStyle::Text, textOr("RptSignName"), blank});
        closing.push_back({PdfStyle::Text, textOr("RptSignDate"), blank});
        closing.push_back({PdfStyle::Text, textOr("RptSignature"), blank});
    }
}

// Decided by the logger model and not by the unit text, so it does not depend on the language or
// the unit system.
bool channelIsTemperature(int deviceType, int channel) {
    return model::isTemperature(model::modelOf(deviceType), channel);
}

// Averages exp(-ratio / T) over the readings from first to last, both included, and turns the mean
// back into a temperature. Warm readings weigh more: with a ratio of 10000 K, 20 and 30 °C give
// about 26.3 °C instead of 25. Input and result share one scale, chosen by the fahrenheit flag.
// Missing readings (NaN) are skipped, and the result is NaN when nothing usable is left.
double meanKineticTemperature(const double* values, int32_t first, int32_t last, double activationEnergyKj,
                              bool fahrenheit) {
    // Written as a negated comparison so that a NaN activation energy is refused as well.
    if (values == nullptr || first < 0 || last < first || !(activationEnergyKj > 0.0)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double ratio = activationEnergyKj * 1000.0 / gasConstant;  // dH / R, in kelvin
    // The terms exp(-ratio / T) are tiny (about 1e-15 at room temperature): sum them relative to the
    // largest so that nothing underflows, whatever the activation energy.
    double largest = -std::numeric_limits<double>::infinity();
    int32_t count = 0;
    auto exponent = [&](double value) {
        const double celsius = fahrenheit ? (value - 32.0) / 1.8 : value;
        return -ratio / (celsius + 273.15);
    };
    for (int32_t i = first; i <= last; ++i) {
        if (std::isnan(values[i])) continue;
        largest = std::max(largest, exponent(values[i]));
        ++count;
    }
    // The exponent is infinite for a reading at absolute zero or for an infinite energy; the
    // subtraction below would then produce no usable number.
    if (count == 0 || !std::isfinite(largest)) return std::numeric_limits<double>::quiet_NaN();
    double sum = 0.0;
    for (int32_t i = first; i <= last; ++i) {
        if (!std::isnan(values[i])) sum += std::exp(exponent(values[i]) - largest);
    }
    // Adding largest back undoes the scaling, as ln(mean) = largest + ln(sum / count). For equal
    // readings each scaled term is 1, the logarithm is 0 and the reading itself comes back.
    const double kelvin = -ratio / (largest + std::log(sum / count));
    const double celsius = kelvin - 273.15;
    return fahrenheit ? celsius * 1.8 + 32.0 : celsius;
}

// Reads the local file first and the user's second, so a valid value in the user's file wins. A
// missing file or key leaves what was set before.
ReportSettings readReportSettings() {
    ReportSettings settings;
    for (const std::string* path : {&local.localIniPath, &local.userIniPath}) {
        if (path->empty()) continue;
        ini::IniFile file;
        if (!file.readFromFile(*path)) continue;
        if (const std::string* value = file.rawValue("General", "ReportActivationEnergy")) {
            double energy = 0.0;
            std::string text = *value;
            // Accepts a decimal comma, so "83,1" is read as 83.1. from_chars ignores the locale
            // and stops at the first character it can't use, so the check on end refuses a number
            // with text after it.
            std::replace(text.begin(), text.end(), ',', '.');
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), energy);
            if (ec == std::errc() && end == text.data() + text.size() && energy > 0.0 &&
                std::isfinite(energy)) {
                settings.activationEnergy = energy;
            }
        }
        // Unlike a bad energy, an unknown paper name is not ignored: it sets the choice back to
        // following the locale, even if the earlier file named a size.
        if (const std::string* value = file.rawValue("General", "ReportPaper")) {
            if (ini::equalsIgnoreCase(*value, "A4"))
                settings.paper = 1;
            else if (ini::equalsIgnoreCase(*value, "Letter"))
                settings.paper = 2;
            else
                settings.paper = 0;
        }
    }
    return settings;
}

// Takes a snapshot of the shared state, with limits, colours and decimals as they are set at this
// moment. Everything the document needs is copied, so records that arrive afterwards don't alter a
// report in progress.
ReportData collectReport(RecordsOrigin origin, const std::string& filePath, const std::string& downloadTime,
                         const ReportSettings& settings) {
    ReportData data;
    data.origin = origin;
    data.deviceType = store.recording.deviceType;
    data.filePath = filePath;
    data.downloadTime = downloadTime;
    data.program = trimmed(versionText());
    data.created = dateTimeNow();
    data.timeZone = ui::UtcOffsetText();
    // The count is held within the store's limits before it is used as a length for the copies
    // below.
    data.records = std::clamp(store.recordCount, 0, std::min(store.recordLimit, maxStoreRecords));
    data.interval = store.recording.sampleInterval;
    data.imperial = imperial(store.unitCode);
    data.activationEnergy = settings.activationEnergy;
    // The records' own logger: the one attached now may be another.
    data.loggerId = store.recording.loggerId;
    data.modelCode = store.recording.modelCode;
    data.firmware = store.recording.versionTag;
    data.dateOrder = local.dateFormat;
    if (data.records > 0 && store.recordTimes != nullptr) {
        data.times.assign(store.recordTimes, store.recordTimes + data.records);
        data.firstTime = data.times.front();
        data.lastTime = data.times.back();
    } else {
        // Without a time array the record count is set to 0 too, so that no later step indexes an
        // empty vector.
        data.records = 0;
    }
    // Needs both the hook and a logger id. The start time goes along with the id, because one
    // logger can be programmed more than once.
    if (dataHooks.programmedPlan != nullptr && !data.loggerId.empty()) {
        data.planAsked = true;
        data.planKnown = dataHooks.programmedPlan(data.loggerId, store.recording.startTime, &data.plan);
    }
    if (!filePath.empty()) {
        // The hash taken when the records were read or written is theirs; the file as it is now
        // may have been edited since.
        std::string now;
        const bool readable = ui::FileSha256(filePath, &now, &data.fileProblem);
        // The stored hash counts only for the very file it was taken from; for any other path the
        // hash is computed now. An unreadable file is marked as changed only when there is a
        // stored hash to hold against it.
        const bool recorded = filePath == store.recording.filePath && !store.recording.fileSha256.empty();
        data.sha256 = recorded ? store.recording.fileSha256 : (readable ? now : std::string());
        if (recorded && !readable) data.fileChanged = true;
        if (recorded && readable && now != data.sha256) {
            data.fileChanged = true;
            data.currentSha256 = now;
        }
    }

    for (int slot = 1; slot <= 5; ++slot) {
        if (!slotCharted(slot)) continue;
        // Slot and channel are separate numbers: limits, colours, scale and decimals go by slot,
        // while the stored values, name and unit go by channel.
        const int channel = displaySlot(slot);
        // A channel the recording left off holds no readings, whatever its store holds (zeros).
        if ((store.logChannelMask & (1 << (slot - 1))) == 0) {
            if (channel >= 1 && channel <= 5)
                data.unrecorded.push_back(channelName(model::modelOf(data.deviceType), channel));
            continue;
        }
        if (channel < 1 || channel > 5 || store.channelData[channel - 1] == nullptr) continue;
        ReportChannel c;
        c.slot = slot;
        c.name = channelName(model::modelOf(data.deviceType), channel);
        c.unit = channelUnit(model::modelOf(data.deviceType), channel, data.imperial);
        c.caption = channelCaption(model::modelOf(data.deviceType), channel, data.imperial);
        c.colour = chart.slotColours[slot - 1];
        c.decimals = slotReadoutDecimals(slot);
        c.temperature = channelIsTemperature(data.deviceType, channel);
        c.limits = slotLimits(slot);
        c.limitsTyped = analysis.limitsTyped[slot - 1];
        const double* values = store.channelData[channel - 1];
        c.values.resize(static_cast<size_t>(data.records));
        // The store keeps raw values; the copy is scaled here once, so chart and table need no
        // scaling. The statistics and excursions below get the raw values and the scale
        // separately, and must not be given the scaled copy.
        for (int32_t i = 0; i < data.records; ++i)
            c.values[static_cast<size_t>(i)] = values[i] * slotScale(slot);
        c.statistics = computeStatistics(values, 0, data.records - 1, c.limits, slotScale(slot), c.decimals);
        c.excursions = findExcursions(values, 0, data.records - 1, c.limits, slotScale(slot), c.decimals);
        if (c.temperature && data.records > 0) {
            // From the values as shown, as every other figure: a download and its file agree.
            std::vector<double> shown(values, values + data.records);
            for (double& value : shown) value = shownValue(value * slotScale(slot), c.decimals);
            c.meanKinetic = meanKineticTemperature(shown.data(), 0, data.records - 1,
                                                   settings.activationEnergy, data.imperial);
        }
        data.channels.push_back(c);
    }
    return data;
}

// Builds the document and prepares it on the calling thread. The callback does this before its
// worker starts, and the worker then only reads the finished document.
ui::PdfDocument prepareReport(const ReportData& data, const ReportSettings& settings) {
    ui::PdfDocument document = buildDocument(data, settings);
    ui::PreparePdfDocument(document);
    return document;
}

// Draws the document through an atomic write. The error, cancelled and progress arguments are
// optional; cancelled is set on each call when given, while error is written only on failure.
bool writeReportDocument(const ui::PdfDocument& document, const std::string& path, std::string* error,
                         const ui::PdfProgress& progress, bool* cancelled) {
    std::string drawError;
    bool stopped = false;
    const atomicfile::Outcome outcome = atomicfile::write(path, [&](int fd) {
        const bool written = ui::WritePdfDocument(document, fd, &drawError, progress);
        // errno must be read directly after the failed call, before anything else can overwrite
        // it. It tells a stop by the user from a real drawing error.
        stopped = !written && errno == ECANCELED;
        return written;
    });
    if (cancelled) *cancelled = stopped && !outcome;
    if (outcome) return true;
    // A drawing error is the more exact message, so it is preferred when the outcome allows it;
    // otherwise the text describes why the file could not be saved.
    if (error) *error = outcome.written && !drawError.empty() ? drawError : saveRefusalText(outcome);
    return false;
}

namespace {
// On the thread that owns the archive's connection, never the worker's.
void noteReportWritten(const std::string& path) {
    std::string sha256;
    // A hash that can't be taken leaves its field empty, but the entry is still made, since the
    // report exists.
    if (!ui::FileSha256(path, &sha256, nullptr)) sha256.clear();
    noteAudit({"report", "", "",
               "file=" + path + "\nreport-sha256=" + sha256 + "\ndata-sha256=" + store.recording.fileSha256,
               true});
}
}  // namespace

// The blocking form, without progress or cancelling. A failed write returns before the audit step,
// so the archive does not list a report that was not saved.
bool writeReport(const ReportData& data, const ReportSettings& settings, const std::string& path,
                 std::string* error) {
    if (!writeReportDocument(prepareReport(data, settings), path, error)) return false;
    noteReportWritten(path);
    return true;
}

// Runs the whole report from the menu: checks for records, asks for path and comment, collects on
// this thread, draws on a worker and reports the outcome. It returns 0 on every path; the result
// reaches the user through messages.
int cReportCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) return 0;
    const std::string title = textOr("MenuReport");
    if (store.recordCount <= 0) {
        ui::MessagePopup(title, textOr("RptNoRecords"));
        return 0;
    }
    std::string path;
    const int chosen =
        ui::FileSelectPopup(local.fileSavePath, "*.pdf", "PDF files (*.pdf)", title, true, &path);
    if ((chosen != ui::FILE_SELECT_EXISTING && chosen != ui::FILE_SELECT_NEW) || path.empty()) return 0;
    // A comment stands in the report above the signatures; cancelling writes none, not no report.
    std::string comment;
    if (ui::PromptPopup(title, textOr("RptCommentPrompt"), reportCommentLength, &comment) != ui::PROMPT_OK) {
        comment.clear();
    }

    sendUserMessage(textOr("RptWriting"));
    // Lets the message appear before the collecting and preparing, which keep this thread busy.
    ui::ProcessSystemEvents();
    const ReportSettings settings = readReportSettings();
    // Records that came after the file was written (a late record, live readings) are in no file.
    const std::string file =
        store.recording.fileRecords == store.recordCount ? store.recording.filePath : std::string();
    // When records were added after the file was written, say 501 now against 500 in the file, the
    // path passed is empty and the report states no file and no hash.
    ReportData data = collectReport(store.recording.origin, file, store.recording.downloadTime, settings);
    data.comment = comment;
    // The pages are drawn on a worker thread from the report's own copy of the records; the
    // window goes on (live readings, the clock) and the user may cancel.
    const ui::PdfDocument document = prepareReport(data, settings);
    std::string error;
    bool written = false, cancelled = false;
    // The task works on document, path, error, written and cancelled by reference, so they must
    // stay alive and untouched here until this call returns.
    const bool completed = ui::RunWithProgress(title, textOr("RptWriting") + " " + path, textOr("CMDCancel"),
                                               [&](ui::BackgroundTask& task) {
                                                   written = writeReportDocument(
                                                       document, path, &error,
                                                       [&task](int page, int pages) {
                                                           task.setProgress(page, pages);
                                                           // Returning false asks the drawing to stop, which
                                                           // writeReportDocument then tells apart from a
                                                           // failure.
                                                           return !task.cancelRequested();
                                                       },
                                                       &cancelled);
                                               });
    // A file that was completely written counts as written even if the cancel request came too
    // late, so written is looked at together with completed. This test comes before the failure
    // message, because a cancelled report has written = false as well.
    if (cancelled || (!completed && !written)) {
        sendUserMessage(textOr("RptCancelled"));
        return 0;
    }
    if (!written) {
        sendWarnMessage(textOr("RptFailed"));
        ui::MessagePopup(title, path + ": " + error);
        return 0;
    }
    noteReportWritten(path);
    // Its own hash, so that a printed report can be matched with its PDF.
    std::string sha256;
    if (!ui::FileSha256(path, &sha256, nullptr)) sha256.clear();
    // A failed hash only shortens the message; the report itself is already saved and noted.
    sendUserMessage(textOr("RptWritten") + " " + path +
                    (sha256.empty() ? "" : "  " + textOr("RptOwnHash") + " " + sha256));
    return 0;
}
