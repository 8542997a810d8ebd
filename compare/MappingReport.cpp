/*
 * Turns a finished mapping study and its computed figures into a PDF. `writeMappingReport` first
 * builds the whole document in memory through `buildDocument`, then hands it to the atomic file
 * writer, whose callback draws it into the open descriptor. Text lines and chart curves are copied
 * in while building, but table rows are produced by callbacks that run later, during drawing, and
 * read the study and figures through pointers. Both inputs must therefore stay alive and unchanged
 * until the write returns. Logger k of the study and entry k of the figures describe the same
 * logger, and the code relies on that pairing throughout.
 */
#include "compare/MappingReport.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "clock/Clock.h"
#include "local/ChannelTexts.h"
#include "local/FileTexts.h"
#include "local/Format.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/AtomicFile.h"
#include "platform/PdfDocument.h"
#include "platform/Ui.h"
#include "report/Report.h"
#include "state/Version.h"

namespace compare {

namespace {

// Seconds from 1970-01-01 to 2010-01-01, the origin of the logger's clock.
constexpr double deviceEpoch = 1262304000.0;

// Puts `value` in place of the first `mark`. The replaced length is fixed at 2, so a mark must be
// two characters, such as "%1". A text without the mark gets the value appended after a space, so
// the number still reaches the reader.
std::string replaced(std::string pattern, const char* mark, const std::string& value) {
    const size_t at = pattern.find(mark);
    if (at == std::string::npos) return pattern + " " + value;
    return pattern.replace(at, 2, value);
}

// Strips leading spaces only; trailing ones stay, and a text of nothing but spaces becomes empty.
std::string trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(' ');
    return begin == std::string::npos ? std::string() : text.substr(begin);
}

// Unit and decimals of the study's quantity, kept together so that figures are printed alike. It
// is small and is copied into the row callbacks, which run after `buildDocument` has returned.
struct Texts {
    std::string unit;
    int decimals = 1;
    // `extra` adds decimals for derived figures: with `decimals` 1, a mean asked for with `extra`
    // 1 shows two. No unit means no trailing space either.
    std::string value(double v, int extra = 0) const {
        std::string text = fixedText(v, decimals + extra);
        return unit.empty() ? text : text + " " + unit;
    }
};

// Fills the document in reading order: summary, limit verdicts, loggers, charts, table,
// excursions. The result still points into `study` and `figures`, so it must not outlive them.
ui::PdfDocument buildDocument(const Study& study, const Figures& figures, const MappingInfo& info) {
    using ui::PdfStyle;
    Texts t;
    t.unit = unitText(study);
    t.decimals = decimalsOf(study.quantity);
    const std::string program = trimmed(versionText());
    const std::string created = dateTimeNow();
    const std::string zone = ui::UtcOffsetText();
    const std::string quantity = quantityCaption(study);

    ui::PdfDocument doc;
    const std::string title = textOr("MapTitle");
    doc.title = title + (info.studyName.empty() ? "" : " " + info.studyName);
    doc.creator = program;
    // An explicit paper choice wins; the locale is asked only for 0, and a value of 1 leaves
    // Letter off.
    doc.letter = info.paper == 2 || (info.paper == 0 && ui::LocaleUsesLetter());
    doc.pageText = textOr("PageOf");
    doc.footer = title + "  " + (info.studyName.empty() ? "" : info.studyName + "  ") + program + "  " +
                 created + " UTC" + zone;

    auto& lines = doc.lines;
    lines.push_back({PdfStyle::Title, title, ""});
    lines.push_back({PdfStyle::Text, textOr("MapStudy"), info.studyName.empty() ? "-" : info.studyName});
    lines.push_back({PdfStyle::Text, textOr("MapQuantity"), withUnit(quantity, t.unit)});
    const Period& p = figures.period;
    lines.push_back({PdfStyle::Text, textOr("MapPeriod"),
                     p.valid ? timeText(p.from) + " " + textOr("MapTo") + " " + timeText(p.to) : "-"});
    lines.push_back(
        {PdfStyle::Text, "", info.stablePeriod ? textOr("MapPeriodStable") : textOr("MapPeriodOverlap")});
    // Without a valid period the ends mean nothing, so their difference is not taken and the
    // duration is formatted from zero.
    lines.push_back({PdfStyle::Text, textOr("RptTrip"),
                     durationText(p.valid ? static_cast<double>(p.to - p.from) : 0.0)});
    const ChannelLimits& limits = figures.limits;
    lines.push_back(
        {PdfStyle::Text, textOr("RptHighLimit"), limits.hasHigh ? t.value(limits.high) : textOr("RptNone")});
    lines.push_back(
        {PdfStyle::Text, textOr("RptLowLimit"), limits.hasLow ? t.value(limits.low) : textOr("RptNone")});
    lines.push_back({PdfStyle::Text, textOr("RptProgram"), program});
    lines.push_back({PdfStyle::Text, textOr("RptCreated"), created});
    lines.push_back({PdfStyle::Text, textOr("RptTimeZone"), "UTC" + zone + "  " + textOr("RptTimeZoneNote")});
    if (!info.comment.empty()) lines.push_back({PdfStyle::Text, textOr("RptComment"), info.comment});

    lines.push_back({PdfStyle::Heading, textOr("MapAcross"), ""});
    // A missing overlap is reported as a failure line, but building goes on, so the later sections
    // must cope with loggers that have no records in the period.
    if (!p.valid) {
        lines.push_back({PdfStyle::Fail, textOr("MapNoOverlap"), ""});
    }
    // The three helpers below index without a check. A negative index would become a huge
    // `size_t`, hence the `>= 0` tests before each summary line that uses them.
    const auto name = [&](int index) { return study.loggers[static_cast<size_t>(index)].name(); };
    const auto statsOf = [&](int index) -> const ChannelStatistics& {
        return figures.loggers[static_cast<size_t>(index)].statistics;
    };
    // `record` counts within that logger's own `times`, so an index from one logger's statistics
    // must never be looked up in another's.
    const auto timeOf = [&](int index, int32_t record) {
        return timeText(study.loggers[static_cast<size_t>(index)].times[static_cast<size_t>(record)]);
    };
    const std::string at = " " + textOr("RptAt") + " ";
    if (figures.hotSpot >= 0) {
        const ChannelStatistics& s = statsOf(figures.hotSpot);
        lines.push_back({PdfStyle::Text, textOr("MapHotSpot"),
                         name(figures.hotSpot) + ": " + t.value(s.maximum) + at +
                             timeOf(figures.hotSpot, s.maximumIndex)});
    }
    if (figures.coldSpot >= 0) {
        const ChannelStatistics& s = statsOf(figures.coldSpot);
        lines.push_back({PdfStyle::Text, textOr("MapColdSpot"),
                         name(figures.coldSpot) + ": " + t.value(s.minimum) + at +
                             timeOf(figures.coldSpot, s.minimumIndex)});
    }
    if (figures.warmestMean >= 0) {
        lines.push_back({PdfStyle::Text, textOr("MapWarmestMean"),
                         name(figures.warmestMean) + ": " + t.value(statsOf(figures.warmestMean).mean(), 1)});
    }
    if (figures.coolestMean >= 0) {
        lines.push_back({PdfStyle::Text, textOr("MapCoolestMean"),
                         name(figures.coolestMean) + ": " + t.value(statsOf(figures.coolestMean).mean(), 1)});
    }
    // The moment carries the indices of its two extreme loggers, printed as hottest minus coldest,
    // the same way round as the spread.
    if (figures.largestSpreadMoment >= 0) {
        const Moment& m = figures.moments[static_cast<size_t>(figures.largestSpreadMoment)];
        lines.push_back({PdfStyle::Text, textOr("MapLargestSpread"),
                         t.value(m.spread) + at + timeText(m.time) + "  (" + name(m.hottest) + " - " +
                             name(m.coldest) + ")"});
    }

    // PASS or FAIL for each limit, over every logger at once.
    lines.push_back({PdfStyle::Heading, textOr("RptResult"), ""});
    if (!limits.hasHigh && !limits.hasLow) lines.push_back({PdfStyle::Text, textOr("RptNoLimits"), ""});
    // High limit first, then low; a limit that is not set gives no verdict at all, neither pass
    // nor fail.
    for (const bool high : {true, false}) {
        if (high ? !limits.hasHigh : !limits.hasLow) continue;
        int beyond = 0;
        for (const LoggerFigures& f : figures.loggers) {
            // Counts loggers, not records: with 0, 3 and 12 records above the limit in three
            // loggers, `beyond` ends at 2.
            beyond += (high ? f.statistics.recordsAbove : f.statistics.recordsBelow) > 0 ? 1 : 0;
        }
        const std::string limit = (high ? "> " : "< ") + t.value(high ? limits.high : limits.low);
        if (beyond == 0) {
            lines.push_back({PdfStyle::Pass, replaced(textOr("MapLimitPass"), "%1", limit), ""});
        } else {
            // The inner call fills "%1" with digits only, so the outer search for "%2" cannot hit
            // inserted text.
            lines.push_back(
                {PdfStyle::Fail,
                 replaced(replaced(textOr("MapLimitFail"), "%1", std::to_string(beyond)), "%2", limit), ""});
        }
    }

    // Who stood where, and which file each one's records are.
    lines.push_back({PdfStyle::Heading, textOr("MapLoggers"), ""});
    for (size_t k = 0; k < study.loggers.size(); ++k) {
        const Logger& logger = study.loggers[k];
        lines.push_back({PdfStyle::Text, std::to_string(k + 1) + ". " + textOr("MapPosition"),
                         logger.label.empty() ? "-" : logger.label});
        lines.push_back(
            {PdfStyle::Text, textOr("RptLoggerId"), logger.loggerId.empty() ? "-" : logger.loggerId});
        // The code stored with the logger comes first; only when it is empty is the model looked
        // up from the device type, whose number is printed in either case.
        lines.push_back(
            {PdfStyle::Text, textOr("RptModel"),
             (logger.modelCode.empty() ? model::modelOf(logger.deviceType).code : logger.modelCode) +
                 std::string(" (") + textOr("RptType") + " " + std::to_string(logger.deviceType) + ")"});
        lines.push_back({PdfStyle::Text, textOr("RptFile"), logger.source});
        lines.push_back({logger.sha256.empty() ? PdfStyle::Text : PdfStyle::Mono, "SHA-256",
                         logger.sha256.empty() ? textOr("RptNone") : logger.sha256});
        const ChannelStatistics& s = figures.loggers[k].statistics;
        // The minimum and maximum indices are used only when the logger has records in the period;
        // otherwise these two lines are left out.
        if (s.count > 0) {
            const auto time = [&](int32_t i) { return timeText(logger.times[static_cast<size_t>(i)]); };
            const std::string when = " " + textOr("RptAt") + " ";
            lines.push_back(
                {PdfStyle::Text, textOr("RptMinimum"), t.value(s.minimum) + when + time(s.minimumIndex)});
            lines.push_back(
                {PdfStyle::Text, textOr("RptMaximum"), t.value(s.maximum) + when + time(s.maximumIndex)});
        }
    }

    // The overlay chart with the limits, then the spread over time.
    doc.chart.title = textOr("MapOverlayChart");
    doc.chart.dateOrder = local.dateFormat;
    ui::PdfChartPanel overlay;
    overlay.label = withUnit(quantity, t.unit);
    for (size_t k = 0; k < study.loggers.size(); ++k) {
        const Logger& logger = study.loggers[k];
        const LoggerFigures& f = figures.loggers[k];
        ui::PdfCurve curve;
        curve.name = logger.name();
        curve.colour = loggerColour(static_cast<int>(k));
        // A negative `first` means no records in the period. The curve is still added, empty, so
        // each logger keeps its place and colour. The range includes `last`.
        if (f.first >= 0) {
            for (int32_t i = f.first; i <= f.last; ++i) {
                // Moves the key from the logger's 2010 origin to 1970: a stamp of 0 becomes
                // 1262304000. Adding a double also keeps the sum from wrapping as a 32-bit integer
                // would.
                curve.keys.push_back(logger.times[static_cast<size_t>(i)] + deviceEpoch);
                curve.values.push_back(logger.values[static_cast<size_t>(i)]);
            }
        }
        overlay.curves.push_back(std::move(curve));
    }
    if (limits.hasHigh) overlay.limits.push_back({limits.high, 0xCC0000});
    if (limits.hasLow) overlay.limits.push_back({limits.low, 0x0000CC});
    doc.chart.panels.push_back(std::move(overlay));
    ui::PdfChart spread;
    spread.title = textOr("MapSpreadChart");
    spread.dateOrder = local.dateFormat;
    ui::PdfChartPanel spreadPanel;
    spreadPanel.label = withUnit(textOr("MapSpread"), t.unit);
    ui::PdfCurve spreadCurve;
    spreadCurve.name = textOr("MapSpread");
    spreadCurve.colour = 0x333333;
    for (const Moment& m : figures.moments) {
        spreadCurve.keys.push_back(m.time + deviceEpoch);
        spreadCurve.values.push_back(m.spread);
    }
    spreadPanel.curves.push_back(std::move(spreadCurve));
    spread.panels.push_back(std::move(spreadPanel));
    doc.moreCharts.push_back(std::move(spread));

    // One row per logger: its figures over the period.
    doc.table.title = textOr("MapLoggerTable");
    // Mean kinetic temperature makes sense only for temperatures; for other quantities the column
    // stays, without a unit and with dashes.
    const bool temperature = study.quantity == Quantity::Temperature;
    // The times of each minimum and maximum stand with the logger above: a row has room for values.
    doc.table.headers = {textOr("RptIndex"),
                         textOr("MapLogger"),
                         withUnit(textOr("RptMinimum"), t.unit),
                         withUnit(textOr("RptMaximum"), t.unit),
                         withUnit(textOr("RptMean"), t.unit),
                         withUnit("MKT", temperature ? t.unit : ""),
                         textOr("MapTimeAbove"),
                         textOr("MapTimeBelow"),
                         textOr("MapResultShort")};
    // One width per header, in the same order. Adding or moving a column means changing the
    // headers, these widths and the cell numbers in the row callback together.
    doc.table.widths = {0.4, 2.0, 0.9, 0.9, 0.9, 0.9, 1.2, 1.2, 1.5};
    doc.table.rows = static_cast<int32_t>(study.loggers.size());
    const bool anyLimit = limits.hasHigh || limits.hasLow;
    // Shares ownership of the pair of pointers only, not of the study or figures behind them.
    auto shared = std::make_shared<std::pair<const Study*, const Figures*>>(&study, &figures);
    // Runs while the PDF is drawn, so it captures copies rather than references to locals. It
    // writes into `cells` by index without resizing, and expects one cell per header.
    doc.table.row = [shared, t, temperature, anyLimit](int32_t row, std::vector<std::string>& cells) {
        const Logger& logger = shared->first->loggers[static_cast<size_t>(row)];
        const LoggerFigures& f = shared->second->loggers[static_cast<size_t>(row)];
        const ChannelStatistics& s = f.statistics;
        cells[0] = std::to_string(row + 1);
        cells[1] = logger.name();
        // With no records there is nothing to judge, so everything after the name is a dash,
        // including the result.
        if (s.count == 0) {
            for (size_t c = 2; c < cells.size(); ++c) cells[c] = "-";
            return;
        }
        // Values go without a unit here because the column headers carry it.
        cells[2] = fixedText(s.minimum, t.decimals);
        cells[3] = fixedText(s.maximum, t.decimals);
        cells[4] = fixedText(s.mean(), t.decimals + 1);
        cells[5] =
            temperature && std::isfinite(f.meanKinetic) ? fixedText(f.meanKinetic, t.decimals + 1) : "-";
        cells[6] = durationText(f.secondsAbove());
        cells[7] = durationText(f.secondsBelow());
        // Without limits the result is a dash, not a pass.
        cells[8] = !anyLimit ? "-" : f.passed() ? textOr("MapPass") : textOr("MapFail");
    };

    // Every excursion as an event of its logger.
    struct Event {
        int logger;
        Excursion excursion;
    };
    // Held by a shared pointer because the appendix callback reads the list after this function
    // has returned. Events are grouped by logger, not merged by time.
    auto events = std::make_shared<std::vector<Event>>();
    for (size_t k = 0; k < figures.loggers.size(); ++k) {
        for (const Excursion& e : figures.loggers[k].excursions) events->push_back({static_cast<int>(k), e});
    }
    ui::PdfTable appendix;
    appendix.title = textOr("MapAppendix");
    appendix.headers = {textOr("RptIndex"),    textOr("MapLogger"), textOr("RptLimit"), textOr("RptStart"),
                        textOr("RptDuration"), textOr("RptPeak"),   textOr("RptPeakAt")};
    appendix.widths = {0.4, 1.4, 1.1, 1.9, 0.9, 1.0, 1.9};
    appendix.rows = static_cast<int32_t>(events->size());
    // `limits` is a reference, but capturing it by value copies the limits themselves into the
    // callback.
    appendix.row = [events, shared, t, limits](int32_t row, std::vector<std::string>& cells) {
        const Event& ev = (*events)[static_cast<size_t>(row)];
        const Logger& logger = shared->first->loggers[static_cast<size_t>(ev.logger)];
        const Excursion& e = ev.excursion;
        const auto time = [&](int32_t index) { return timeText(logger.times[static_cast<size_t>(index)]); };
        cells[0] = std::to_string(row + 1);
        cells[1] = logger.name();
        cells[2] = (e.above ? "> " : "< ") + t.value(e.above ? limits.high : limits.low);
        cells[3] = time(e.first);
        // The duration depends on the sampling interval of the logger the event belongs to, since
        // intervals are kept per logger.
        cells[4] = durationText(e.seconds(logger.interval));
        cells[5] = t.value(e.peak);
        cells[6] = time(e.peakIndex);
    };
    // "No excursions" is stated only if there was a limit to exceed. With no limits and no events,
    // neither the line nor the appendix appears.
    if (events->empty() && (limits.hasHigh || limits.hasLow)) {
        lines.push_back({PdfStyle::Text, textOr("MapNoExcursions"), ""});
    } else if (!events->empty()) {
        doc.appendices.push_back(std::move(appendix));
    }

    addReviewBlock(doc.closing, info.comment);
    return doc;
}

}  // namespace

// Returns true once the file is in place. `error` may be null, and is left untouched on success.
bool writeMappingReport(const Study& study, const Figures& figures, const MappingInfo& info,
                        const std::string& path, std::string* error) {
    const ui::PdfDocument document = buildDocument(study, figures, info);
    std::string drawError;
    // `document` and `drawError` are captured by reference, so the drawing has to happen within
    // this call.
    const atomicfile::Outcome outcome =
        atomicfile::write(path, [&](int fd) { return ui::WritePdfDocument(document, fd, &drawError); });
    if (outcome) return true;
    // A message from the drawing itself is more exact and is preferred when there is one and the
    // outcome has `written` set; otherwise the text comes from the file outcome.
    if (error) *error = outcome.written && !drawError.empty() ? drawError : saveRefusalText(outcome);
    return false;
}

}  // namespace compare
