/*
 * Keeps the comparison of several loggers' recordings and drives its window, its CSV export and
 * its mapping report. Everything hangs on the shared compareView: the recordings and their
 * parallel lists are the source, and rebuildStudy derives from them the study, the curves and
 * recordingOf, then calls refreshFigures and readCursor. The window's hooks change that state and
 * redo only as much as the change needs. A window row is a position in the study, not in the
 * recordings, so the hooks translate it through recordingOf. Adding recordings opens the window
 * first, then rebuilds once for the whole batch.
 */
#include "app/CompareView.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "archive/Archive.h"
#include "archive/ArchiveWindow.h"
#include "clock/Clock.h"
#include "compare/MappingReport.h"
#include "files/DataFile.h"
#include "local/ChannelTexts.h"
#include "local/Format.h"
#include "local/Local.h"
#include "platform/CompareWindow.h"
#include "platform/ListWindow.h"
#include "platform/PdfDocument.h"
#include "platform/Ui.h"
#include "report/Report.h"
#include "state/AppState.h"

CompareViewState compareView;

void resetCompareViewState() {
    compareView = CompareViewState{};
}

namespace {

// Seconds from 1970-01-01 to 2010-01-01, the origin of the logger's clock: the chart's keys.
constexpr double deviceEpoch = 1262304000.0;

std::string valueText(double value, int extra = 0) {
    const std::string unit = compare::unitText(compareView.study);
    const std::string text = fixedText(value, compare::decimalsOf(compareView.study.quantity) + extra);
    return unit.empty() ? text : text + " " + unit;
}

// Names a logger by its id, or by its file name when the recording has none; the model code falls
// back in the same way to the one the device type maps to.
std::string loggerText(const compare::Logger& logger) {
    std::string text =
        logger.loggerId.empty() ? std::filesystem::path(logger.source).filename().string() : logger.loggerId;
    text += "  " + (logger.modelCode.empty() ? std::string(model::modelOf(logger.deviceType).code)
                                             : logger.modelCode);
    return text;
}

// The figures of the period, and what the cursor reads across the loggers.
std::string summaryText;
// Kept apart from summaryText so that a moving cursor renews its own line without computing the
// figures again. It is empty or starts with a line break, so the two join without further tests.
std::string cursorText;

// Recomputes the figures for the current period and writes them to the summary. It has to run
// after a change to the period, the limits, a label or the study; it appends the cursor line as
// last computed, which rebuildStudy renews right afterwards.
void refreshFigures() {
    CompareViewState& v = compareView;
    v.figures =
        compare::computeFigures(v.study, comparePeriod(), v.limits, readReportSettings().activationEnergy);
    const compare::Figures& f = v.figures;
    const auto name = [&](int k) { return v.study.loggers[static_cast<size_t>(k)].name(); };
    const auto timeOf = [&](int k, int32_t i) {
        return compare::timeText(v.study.loggers[static_cast<size_t>(k)].times[static_cast<size_t>(i)]);
    };
    std::string text;
    const compare::Period p = comparePeriod();
    if (!p.valid) {
        text = v.study.loggers.empty() ? std::string() : textOr("MapNoOverlap");
    } else {
        text = (v.stable ? textOr("CmpStablePeriod") : textOr("MapPeriod")) + ": " +
               compare::timeText(p.from) + " " + textOr("MapTo") + " " + compare::timeText(p.to);
        const std::string at = " " + textOr("RptAt") + " ";
        if (f.hotSpot >= 0) {
            const ChannelStatistics& s = f.loggers[static_cast<size_t>(f.hotSpot)].statistics;
            text += "\n" + textOr("MapHotSpot") + ": " + name(f.hotSpot) + " " + valueText(s.maximum) + at +
                    timeOf(f.hotSpot, s.maximumIndex);
        }
        if (f.coldSpot >= 0) {
            const ChannelStatistics& s = f.loggers[static_cast<size_t>(f.coldSpot)].statistics;
            text += "   " + textOr("MapColdSpot") + ": " + name(f.coldSpot) + " " + valueText(s.minimum) +
                    at + timeOf(f.coldSpot, s.minimumIndex);
        }
        if (f.largestSpreadMoment >= 0) {
            const compare::Moment& m = f.moments[static_cast<size_t>(f.largestSpreadMoment)];
            text += "\n" + textOr("MapLargestSpread") + ": " + valueText(m.spread) + at +
                    compare::timeText(m.time) + " (" + name(m.hottest) + " - " + name(m.coldest) + ")";
        }
        if (v.limits.hasLow || v.limits.hasHigh) {
            int failed = 0;
            // Counts the loggers that failed, so the pass text needs all of them to pass; with no
            // limit set there is nothing to judge and neither text appears.
            for (const compare::LoggerFigures& lf : f.loggers) failed += lf.passed() ? 0 : 1;
            text += "   " + (failed == 0 ? textOr("MapPass")
                                         : textOr("MapFail") + " (" + std::to_string(failed) + ")");
        }
    }
    summaryText = text;
    ui::SetCompareSummary(text + cursorText);
    ui::SetCompareLimits(v.limits.hasLow, v.limits.low, v.limits.hasHigh, v.limits.high);
    // The period is flagged as marked only when the user marked one. Its times go from the
    // logger's origin back to the chart's seconds since 1970, so 0 becomes 1262304000.
    ui::SetComparePeriod(v.stable && p.valid, p.from + deviceEpoch, p.to + deviceEpoch);
}

void readCursor(double key) {
    const CompareViewState& v = compareView;
    // One reading and one time per logger, blank where the logger has none at the key, so both
    // lists stay in step with the rows.
    std::vector<std::string> readings, times;
    for (const compare::Logger& logger : v.study.loggers) {
        const compare::Reading r = compare::readingAt(logger, key - deviceEpoch);
        readings.push_back(r.valid ? valueText(r.value) : std::string());
        times.push_back(r.valid ? compare::timeText(r.time) : std::string());
    }
    ui::SetCompareReadout(readings, times);
    // Across the loggers at the cursor: the spread and who is hottest and coldest.
    int hottest = -1, coldest = -1;
    double high = 0, low = 0;
    for (size_t k = 0; k < v.study.loggers.size(); ++k) {
        const compare::Reading r = compare::readingAt(v.study.loggers[k], key - deviceEpoch);
        // NaN has to be skipped: taken as the first value it would stay, since no comparison with
        // NaN is true.
        if (!r.valid || std::isnan(r.value)) continue;
        // Strict comparisons keep the first logger on a tie. Readings 4.1, 6.3 and 6.3 give
        // hottest 1, coldest 0 and a spread of 2.2; equal readings throughout give 0 for both and
        // so no cursor line.
        if (hottest < 0 || r.value > high) hottest = static_cast<int>(k), high = r.value;
        if (coldest < 0 || r.value < low) coldest = static_cast<int>(k), low = r.value;
    }
    cursorText.clear();
    if (hottest >= 0 && coldest >= 0 && hottest != coldest) {
        cursorText = "\n" + textOr("CmpAtCursor") + ": " + textOr("MapSpread") + " " +
                     valueText(shownValue(high - low, compare::decimalsOf(v.study.quantity))) + " (" +
                     v.study.loggers[static_cast<size_t>(hottest)].name() + " - " +
                     v.study.loggers[static_cast<size_t>(coldest)].name() + ")";
    }
    ui::SetCompareSummary(summaryText + cursorText);
}

// The study anew from the recordings that hold the quantity, in the unit they share (or the
// setting's when they differ).
void rebuildStudy(bool rescale) {
    CompareViewState& v = compareView;
    v.study = compare::Study{};
    v.study.quantity = v.quantity;
    v.study.imperial = compare::commonImperial(v.recordings, local.defaultUnit == 1);
    v.recordingOf.clear();
    std::vector<ui::CompareCurve> curves;
    for (size_t i = 0; i < v.recordings.size(); ++i) {
        std::string error;
        // A recording that cannot join the study is passed over without a message here. It takes
        // no row, so rows and recordings no longer count alike, which is why recordingOf stores i
        // for each row.
        if (!compare::addRecords(v.study, v.recordings[i], v.sources[i], v.archiveIds[i], &error)) continue;
        compare::Logger& logger = v.study.loggers.back();
        logger.label = v.labels[i];
        v.recordingOf.push_back(static_cast<int>(i));
        ui::CompareCurve curve;
        curve.label = logger.name();
        curve.logger = loggerText(logger);
        // The colour follows the recording's place and not the row, so a logger keeps it when
        // another quantity leaves out some of those before it.
        curve.colour = compare::loggerColour(static_cast<int>(i));
        curve.visible = v.shown[i];
        curve.keys.reserve(logger.times.size());
        for (const uint32_t t : logger.times) curve.keys.push_back(t + deviceEpoch);
        curve.values = logger.values;
        curves.push_back(std::move(curve));
    }
    ui::SetCompareCurves(curves, local.dateFormat,
                         withUnit(compare::quantityCaption(v.study), compare::unitText(v.study)), rescale);
    // In this order, because readCursor ends by writing summaryText, which refreshFigures has just
    // renewed.
    refreshFigures();
    readCursor(ui::CompareCursor());
}

// Reads a typed limit. Blank text is valid and means no limit, leaving the value untouched. A
// comma counts as the decimal point, so 2,5 reads as 2.5, while 1,234.5 turns into 1.234.5 and is
// refused. A refusal leaves both outputs as they were.
bool parseLimit(const std::string& text, bool* has, double* value) {
    std::string t = text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    if (t.empty()) {
        *has = false;
        return true;
    }
    for (char& c : t) {
        if (c == ',') c = '.';
    }
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // Leftover characters refuse the whole text, and isfinite also turns down inf, nan and numbers
    // too large for a double.
    if (*end != '\0' || !std::isfinite(v)) return false;
    *has = true;
    *value = v;
    return true;
}

void addArchivePicked() {
    archive::showArchiveWindow();
}

void addFilesPicked() {
    const std::vector<std::string> paths = ui::ChooseCompareFiles(local.fileOpenPath, textOr("CmpAddFiles"));
    if (!paths.empty()) compareAddFiles(paths);
}

void exportPicked() {
    CompareViewState& v = compareView;
    if (v.study.loggers.empty() || !comparePeriod().valid) return;
    std::string path;
    const int chosen = ui::FileSelectPopup(saveDialogFolder(), "*.csv", "CSV files (*.csv)",
                                           textOr("CmpExport"), true, &path, "comparison.csv");
    if ((chosen != ui::FILE_SELECT_EXISTING && chosen != ui::FILE_SELECT_NEW) || path.empty()) return;
    const std::string text = compare::formatCombinedCsv(
        v.study, comparePeriod(), asUtf8(textOr("ExportTime")), asUtf8(compare::unitText(v.study)));
    std::string error;
    if (!writeDataFileText(path, text, &error)) {
        ui::MessagePopup(textOr("CmpExport"), path + ": " + error);
        return;
    }
    sendUserMessage(textOr("CmpExported") + " " + path);
}

void reportPicked() {
    CompareViewState& v = compareView;
    if (v.study.loggers.empty() || !comparePeriod().valid) return;
    std::string path;
    const int chosen = ui::FileSelectPopup(saveDialogFolder(), "*.pdf", "PDF files (*.pdf)",
                                           textOr("CmpReport"), true, &path, "mapping-report.pdf");
    if ((chosen != ui::FILE_SELECT_EXISTING && chosen != ui::FILE_SELECT_NEW) || path.empty()) return;
    compare::MappingInfo info;
    // Cancelling the name prompt does not cancel the report: it is written with an empty study
    // name.
    if (ui::PromptPopup(textOr("CmpReport"), textOr("CmpStudyPrompt"), 120, &info.studyName) != ui::PROMPT_OK)
        info.studyName.clear();
    const ReportSettings settings = readReportSettings();
    info.stablePeriod = v.stable;
    info.activationEnergy = settings.activationEnergy;
    info.paper = settings.paper;
    sendUserMessage(textOr("RptWriting"));
    // Gives the window a chance to draw the message first, as the writing below holds up this
    // function until it is done.
    ui::ProcessSystemEvents();
    std::string error;
    if (!compare::writeMappingReport(v.study, v.figures, info, path, &error)) {
        sendWarnMessage(textOr("RptFailed"));
        ui::MessagePopup(textOr("CmpReport"), path + ": " + error);
        return;
    }
    std::string sha256;
    // The hash is an extra: the report is already written, so a failure here only drops it from
    // the message.
    if (!ui::FileSha256(path, &sha256, nullptr)) sha256.clear();
    sendUserMessage(textOr("RptWritten") + " " + path +
                    (sha256.empty() ? "" : "  " + textOr("RptOwnHash") + " " + sha256));
}

ui::CompareTexts windowTexts() {
    ui::CompareTexts t;
    t.title = textOr("CmpTitle");
    t.addFiles = textOr("CmpAddFiles");
    t.addArchive = textOr("CmpAddArchive");
    t.remove = textOr("CmpRemove");
    t.exportCsv = textOr("CmpExport");
    t.report = textOr("CmpReport");
    t.close = textOr("CmpClose");
    t.quantity = textOr("CmpQuantity");
    // The quantities in the words of the language file, as the model rows name them.
    for (const compare::Quantity q : compare::allQuantities)
        t.quantities.push_back(compare::quantityCaption(q));
    t.low = textOr("CmpLow");
    t.high = textOr("CmpHigh");
    t.markStable = textOr("CmpMarkStable");
    t.wholeOverlap = textOr("CmpWholeOverlap");
    t.columns = splitText(textOr("CmpColumns"), '|');
    t.empty = textOr("CmpEmpty");
    return t;
}

ui::CompareHooks windowHooks() {
    ui::CompareHooks h;
    h.addFiles = &addFilesPicked;
    h.addArchive = &addArchivePicked;
    h.exportCsv = &exportPicked;
    h.report = &reportPicked;
    h.wholeOverlap = [] {
        // Clearing the flag is enough: comparePeriod then returns the overlap, and the old marked
        // period lies unused until the next marking.
        compareView.stable = false;
        refreshFigures();
    };
    h.remove = [](int row) {
        CompareViewState& v = compareView;
        if (row < 0 || row >= static_cast<int>(v.recordingOf.size())) return;
        const auto i = static_cast<size_t>(v.recordingOf[static_cast<size_t>(row)]);
        // The five lists run parallel, so the same index goes from each. recordingOf still counts
        // the removed recording until the rebuild, so it must not be used in between.
        v.recordings.erase(v.recordings.begin() + static_cast<std::ptrdiff_t>(i));
        v.sources.erase(v.sources.begin() + static_cast<std::ptrdiff_t>(i));
        v.archiveIds.erase(v.archiveIds.begin() + static_cast<std::ptrdiff_t>(i));
        v.labels.erase(v.labels.begin() + static_cast<std::ptrdiff_t>(i));
        v.shown.erase(v.shown.begin() + static_cast<std::ptrdiff_t>(i));
        rebuildStudy(false);
    };
    h.quantityChosen = [](int index) {
        if (index < 0 || index >= static_cast<int>(std::size(compare::allQuantities))) return;
        // The index is a place in allQuantities, the order in which windowTexts listed the names.
        // A marked period does not carry over to the new quantity; the figures start again from
        // the whole overlap.
        compareView.quantity = compare::allQuantities[index];
        compareView.stable = false;
        rebuildStudy(true);
    };
    h.labelEdited = [](int row, const std::string& label) {
        CompareViewState& v = compareView;
        if (row < 0 || row >= static_cast<int>(v.recordingOf.size())) return;
        // Stored twice: in labels for the next rebuild, and in the present study so the figures
        // show the new name at once.
        v.labels[static_cast<size_t>(v.recordingOf[static_cast<size_t>(row)])] = label;
        v.study.loggers[static_cast<size_t>(row)].label = label;
        refreshFigures();
    };
    h.visibilityChanged = [](int row, bool shown) {
        CompareViewState& v = compareView;
        if (row < 0 || row >= static_cast<int>(v.recordingOf.size())) return;
        // Only remembered for the next rebuild; a hidden logger still counts in the figures, as
        // computeFigures gets the whole study.
        v.shown[static_cast<size_t>(v.recordingOf[static_cast<size_t>(row)])] = shown;
    };
    h.limitsEdited = [](const std::string& low, const std::string& high) {
        ChannelLimits limits;
        // Both fields are parsed into a local copy first, so one bad field leaves the limits in
        // force unchanged, and the window gets those back.
        if (!parseLimit(low, &limits.hasLow, &limits.low) ||
            !parseLimit(high, &limits.hasHigh, &limits.high)) {
            sendWarnMessage(textOr("CmpBadLimit"));
            const ChannelLimits& kept = compareView.limits;
            ui::SetCompareLimits(kept.hasLow, kept.low, kept.hasHigh, kept.high);
            return;
        }
        compareView.limits = limits;
        refreshFigures();
    };
    h.markStable = [](double from, double to) {
        CompareViewState& v = compareView;
        // Rounds inwards to whole seconds inside the marking: 10.2 to 12.7 after the origin gives
        // 11 to 12, while 10.2 to 10.8 gives 11 to 10 and is ignored. The lower bound of 0 keeps a
        // start before 2010 from going negative into the unsigned cast.
        const double first = std::max(0.0, std::ceil(from - deviceEpoch));
        const double last = std::floor(to - deviceEpoch);
        if (last < first) return;
        v.marked = {static_cast<uint32_t>(first), static_cast<uint32_t>(std::min(last, 4294967295.0)), true};
        v.stable = true;
        refreshFigures();
    };
    h.cursorMoved = &readCursor;
    return h;
}

void ensureWindow() {
    ui::ShowCompareWindow(windowTexts(), windowHooks());
    // Relies on the Quantity values matching the positions in the window's quantity list.
    ui::SetCompareQuantity(static_cast<int>(compareView.quantity));
}

// Accepts or refuses the batch as a whole, so callers ask before they add the first one. Empty
// paths count too, even though compareAddFiles skips them.
bool roomFor(size_t more) {
    if (compareView.recordings.size() + more <= static_cast<size_t>(compare::maxLoggers)) return true;
    ui::MessagePopup(textOr("CmpTitle"), textOr("CmpTooMany"));
    return false;
}

// Appends to all five lists together to keep them parallel; a new recording starts unlabelled and
// visible. It reaches the study and the chart only with the next rebuildStudy.
void added(archive::Records&& records, const std::string& source, int64_t id) {
    CompareViewState& v = compareView;
    v.recordings.push_back(std::move(records));
    v.sources.push_back(source);
    v.archiveIds.push_back(id);
    v.labels.emplace_back();
    v.shown.push_back(true);
}

// Says which recordings lack the quantity: they stay in the list for another quantity.
void reportLeftOut() {
    CompareViewState& v = compareView;
    std::string leftOut;
    for (size_t i = 0; i < v.recordings.size(); ++i) {
        if (std::find(v.recordingOf.begin(), v.recordingOf.end(), static_cast<int>(i)) != v.recordingOf.end())
            continue;
        leftOut += (leftOut.empty() ? "" : ", ") + std::filesystem::path(v.sources[i]).filename().string();
    }
    if (!leftOut.empty())
        sendWarnMessage(compare::quantityCaption(v.study) + " " + textOr("CmpLeftOut") + " " + leftOut);
    else
        sendUserMessage(textOr("CmpLoaded") + " " + std::to_string(v.study.loggers.size()));
}

}  // namespace

compare::Period comparePeriod() {
    const CompareViewState& v = compareView;
    return v.stable ? v.marked : compare::overlapOf(v.study);
}

void showCompareWindow() {
    ensureWindow();
    rebuildStudy(true);
}

// Failures are collected and shown together at the end, while the files that could be read are
// still added. False can therefore go with a partly successful call; only a batch that roomFor
// refuses is sure to change nothing.
bool compareAddFiles(const std::vector<std::string>& paths) {
    if (!roomFor(paths.size())) return false;
    ensureWindow();
    std::string failures;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const std::string& path = paths[k];
        if (path.empty()) continue;
        // Many files take a while: which one is being read, until the figures take the line.
        if (paths.size() > 1)
            ui::ShowCompareProgress(
                filledText("CmpReading", static_cast<int64_t>(k + 1), static_cast<int64_t>(paths.size())) +
                " " + std::filesystem::path(path).filename().string());
        archive::Records records;
        std::string error;
        int32_t beyond = 0;
        if (!compare::readDataFile(path, &records, &error, &beyond)) {
            failures += path + ": " + error + "\n";
            continue;
        }
        if (beyond > 0) {
            failures += path + ": " + filledText("ERRFileTooMany", 32400, beyond) + "\n";
            continue;
        }
        added(std::move(records), path, 0);
    }
    rebuildStudy(true);
    // Needs the rebuild before it, since it finds the recordings left out by looking for them in
    // recordingOf.
    reportLeftOut();
    if (!failures.empty()) ui::MessagePopup(textOr("CmpTitle"), failures);
    return failures.empty();
}

bool compareAddArchived(const std::vector<int64_t>& ids) {
    if (!roomFor(ids.size())) return false;
    ensureWindow();
    std::string failures;
    for (const int64_t id : ids) {
        archive::Records records;
        std::string error;
        if (!archive::load(id, &records, &error)) {
            failures += "#" + std::to_string(id) + ": " + error + "\n";
            continue;
        }
        // Copied out before the move below hands the records over to the list.
        const std::string file = records.entry.recording.filePath;
        added(std::move(records), "archive #" + std::to_string(id) + (file.empty() ? "" : " (" + file + ")"),
              id);
    }
    rebuildStudy(true);
    reportLeftOut();
    if (!failures.empty()) ui::MessagePopup(textOr("CmpTitle"), failures);
    return failures.empty();
}

void MMenuCompareCallBack(int, int, void*, int) {
    showCompareWindow();
}
