// meltrix-cli compare: many recordings at once, as a mapping report or one combined table.

#include "compare/Compare.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "cli/Cli.h"
#include "compare/MappingReport.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "local/Format.h"
#include "local/Local.h"
#include "platform/PdfDocument.h"
#include "report/Report.h"

namespace cli {

namespace {

// Compares many recordings in one run: each source is loaded from the archive or a data file,
// those that hold the wanted quantity join one study, a period is settled, and figures are
// computed over it. All sources are loaded before one is added, because the common unit is chosen
// from the whole set. The summary is printed before the output is written, so the figures are
// shown even if writing fails. The ending of the output name then decides between the mapping
// report and the combined table.
std::string valueText(double value, const compare::Study& study) {
    const std::string unit = compare::unitText(study);
    return fixedText(value, compare::decimalsOf(study.quantity)) + (unit.empty() ? "" : " " + unit);
}

// What a script or the technician at the terminal reads first: the figures across the loggers,
// then one line per logger.
void printSummary(const compare::Study& study, const compare::Figures& f) {
    // Figures name a logger by its index in study.loggers and a record by its index in that
    // logger's times, so both lookups need the very study the figures were computed from.
    const auto name = [&](int k) { return study.loggers[static_cast<size_t>(k)].name(); };
    const auto timeOf = [&](int k, int32_t i) {
        return compare::timeText(study.loggers[static_cast<size_t>(k)].times[static_cast<size_t>(i)]);
    };
    std::printf("Period:          %s to %s\n", compare::timeText(f.period.from).c_str(),
                compare::timeText(f.period.to).c_str());
    // A negative index means there is no such spot; the line is then left out instead of the index
    // being used. The cold spot and the largest spread follow the same rule.
    if (f.hotSpot >= 0) {
        const ChannelStatistics& s = f.loggers[static_cast<size_t>(f.hotSpot)].statistics;
        std::printf("Hot spot:        %s  %s at %s\n", name(f.hotSpot).c_str(),
                    valueText(s.maximum, study).c_str(), timeOf(f.hotSpot, s.maximumIndex).c_str());
    }
    if (f.coldSpot >= 0) {
        const ChannelStatistics& s = f.loggers[static_cast<size_t>(f.coldSpot)].statistics;
        std::printf("Cold spot:       %s  %s at %s\n", name(f.coldSpot).c_str(),
                    valueText(s.minimum, study).c_str(), timeOf(f.coldSpot, s.minimumIndex).c_str());
    }
    if (f.largestSpreadMoment >= 0) {
        const compare::Moment& m = f.moments[static_cast<size_t>(f.largestSpreadMoment)];
        std::printf("Largest spread:  %s at %s (%s - %s)\n", valueText(m.spread, study).c_str(),
                    compare::timeText(m.time).c_str(), name(m.hottest).c_str(), name(m.coldest).c_str());
    }
    const bool limits = f.limits.hasLow || f.limits.hasHigh;
    for (size_t k = 0; k < study.loggers.size(); ++k) {
        const compare::LoggerFigures& lf = f.loggers[k];
        const ChannelStatistics& s = lf.statistics;
        // A logger in the study can still be empty here, since --from and --to may cut away all
        // its records. It has no extremes to look up then.
        if (s.count == 0) {
            std::printf("%s: no records in the period\n", study.loggers[k].name().c_str());
            continue;
        }
        // The mean is printed with one decimal more than the readings: where those show 21.4, it
        // shows 21.43.
        std::printf("%s: min %s at %s, max %s at %s, mean %s", study.loggers[k].name().c_str(),
                    valueText(s.minimum, study).c_str(), timeOf(static_cast<int>(k), s.minimumIndex).c_str(),
                    valueText(s.maximum, study).c_str(), timeOf(static_cast<int>(k), s.maximumIndex).c_str(),
                    fixedText(s.mean(), compare::decimalsOf(study.quantity) + 1).c_str());
        // A mean kinetic value makes sense for temperatures alone, and the finite test keeps a NaN
        // or infinity out of the line.
        if (std::isfinite(lf.meanKinetic) && study.quantity == compare::Quantity::Temperature) {
            std::printf(", MKT %s",
                        fixedText(lf.meanKinetic, compare::decimalsOf(study.quantity) + 1).c_str());
        }
        if (limits) {
            std::printf(", above %s, below %s, %s", durationText(lf.secondsAbove()).c_str(),
                        durationText(lf.secondsBelow()).c_str(), lf.passed() ? "PASS" : "FAIL");
        }
        std::printf("\n");
    }
}

}  // namespace

int compareCommand(const Options& o) {
    const CompareOptions& k = o.compare;
    compare::Study study;
    study.quantity = compare::quantityOfWord(k.quantity).value_or(compare::Quantity::Temperature);
    // Both vectors share their index with k.sources and stay at full size, even when a recording
    // is left out of the study later.
    std::vector<archive::Records> recordings(k.sources.size());
    std::vector<std::string> sources(k.sources.size());
    for (size_t i = 0; i < k.sources.size(); ++i) {
        const CompareSource& source = k.sources[i];
        std::string error;
        if (source.archived) {
            if (!archive::load(source.id, &recordings[i], &error)) {
                say("archive #" + std::to_string(source.id) + ": " + error);
                return EXIT_READ_ERROR;
            }
            const std::string& file = recordings[i].entry.recording.filePath;
            sources[i] = "archive #" + std::to_string(source.id) + (file.empty() ? "" : " (" + file + ")");
            continue;
        }
        int32_t beyond = 0;
        if (!compare::readDataFile(source.file, &recordings[i], &error, &beyond)) {
            say(source.file + ": " + error);
            return EXIT_READ_ERROR;
        }
        // A comparison of a file's first part would pass for all of it.
        if (beyond > 0) {
            say(source.file + ": " + filledText("ERRFileTooMany", maxStoreRecords, beyond) + " " +
                textOr("MSGNothingWritten"));
            return EXIT_TOO_MANY;
        }
        sources[i] = source.file;
    }
    // An explicit --unit wins; otherwise the recordings decide, with the default of local.ini
    // handed over as the fallback.
    study.imperial =
        o.plan.unit ? *o.plan.unit == 'I' : compare::commonImperial(recordings, local.defaultUnit == 1);
    for (size_t i = 0; i < recordings.size(); ++i) {
        std::string error;
        // A recording that cannot join is reported and skipped, while an unreadable source above
        // ends the command.
        if (!compare::addRecords(study, recordings[i], sources[i],
                                 k.sources[i].archived ? k.sources[i].id : 0, &error)) {
            say(sources[i] + ": " + error + "; left out");
            continue;
        }
        // Labels go by the place on the command line, not in the study. With A,B,C and the second
        // recording left out, the remaining loggers are still A and C.
        if (i < k.labels.size()) study.loggers.back().label = k.labels[i];
    }
    if (study.loggers.empty()) {
        say(std::string("no recording holds ") + compare::quantityWord(study.quantity));
        return EXIT_FAILED;
    }
    compare::Period period = compare::overlapOf(study);
    if (k.from) period.from = *k.from;
    if (k.to) period.to = *k.to;
    // A given bound can make up for recordings that do not overlap, but the order must hold in any
    // case. If the overlap ends at 12:00 and --from says 13:00 without --to, the period is
    // refused.
    period.valid = period.from <= period.to && (period.valid || k.from || k.to);
    if (!period.valid) {
        say(textOr("MapNoOverlap"));
        return EXIT_FAILED;
    }
    ChannelLimits limits;
    // The flag carries whether a limit was given, so 0.0 can be a real limit and also the filler
    // for none.
    limits.hasLow = k.low.has_value();
    limits.low = k.low.value_or(0.0);
    limits.hasHigh = k.high.has_value();
    limits.high = k.high.value_or(0.0);
    const ReportSettings settings = readReportSettings();
    const compare::Figures figures =
        compare::computeFigures(study, period, limits, settings.activationEnergy);
    printSummary(study, figures);

    std::string error;
    if (compareWritesReport(o)) {
        compare::MappingInfo info;
        info.studyName = k.name;
        info.stablePeriod = k.from.has_value() || k.to.has_value();
        info.activationEnergy = settings.activationEnergy;
        info.paper = settings.paper;
        if (!compare::writeMappingReport(study, figures, info, o.output, &error)) {
            say(o.output + ": " + error);
            return EXIT_WRITE_ERROR;
        }
        std::string sha256;
        // A failed hash drops this line but not the exit code, as the report itself is already
        // written.
        if (ui::FileSha256(o.output, &sha256, nullptr))
            std::printf("%s  %s\n", sha256.c_str(), o.output.c_str());
        return EXIT_DONE;
    }
    // parseOptions refuses other endings than .pdf and .csv, so what arrives here is a table.
    const std::string text = compare::formatCombinedCsv(study, period, asUtf8(textOr("ExportTime")),
                                                        asUtf8(compare::unitText(study)));
    if (!writeDataFileText(o.output, text, &error)) {
        say(o.output + ": " + error);
        return EXIT_WRITE_ERROR;
    }
    return EXIT_DONE;
}

}  // namespace cli
