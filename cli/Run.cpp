// The subcommands of meltrix-cli. Everything goes through the same core as the window program:
// the port search, the poll tick and its request scheduler, the parser, the store, the command
// encoders and the data file writer and reader. Only the face differs: text on the terminal.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "app/Vrel.h"
#include "audit/Audit.h"
#include "cli/Cli.h"
#include "clock/Clock.h"
#include "data/Download.h"
#include "data/Hooks.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "files/KeptDownloads.h"
#include "files/RecentFiles.h"
#include "files/SpreadsheetExport.h"
#include "link/Link.h"
#include "local/ChannelTexts.h"
#include "local/Format.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/PdfDocument.h"
#include "platform/Serial.h"
#include "platform/Ui.h"
#include "report/Report.h"
#include "settings/LoggerSettings.h"
#include "state/AuditNote.h"
#include "state/Rhythm.h"

namespace cli {
namespace {

constexpr int progressWidth = 30;

struct Session {
    bool progressOnTerminal = false;  // standard error is a terminal
    bool downloading = false;
    bool progressDrawn = false;
    std::string statusText;   // what the window's status field would show
    std::string lastMessage;  // what the window's message line would show
    bool written = false;     // the output file is in place: a stop signal after that changes nothing
};
Session session;

// Ctrl+C or SIGTERM: every wait ends at once, the port is closed (its lock file goes with it) and
// nothing half done is written.
volatile std::sig_atomic_t stopSignal = 0;
// Stores the number and nothing else, because very little may be called from inside a signal
// handler. waitFor(), say() and run() look at the value later, in normal program flow.
void onStopSignal(int signal) {
    stopSignal = signal;
}

// Called after linkInit() and before dispatch(), so a signal during a command ends its waits and
// still passes through the port closing in run().
void catchStopSignals() {
    stopSignal = 0;
    // Zeroed, so sa_flags has no SA_RESTART: a blocking system call that can be interrupted comes
    // back with EINTR instead of being resumed.
    struct sigaction action = {};
    action.sa_handler = &onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// Runs the event loop until `done` holds; false when the time ran out first or a stop signal came.
bool waitFor(double seconds, const std::function<bool()>& done) {
    return ui::WaitForEvents(rhythm::msFromSeconds(seconds), [&] { return stopSignal != 0 || done(); }) &&
           stopSignal == 0;
}

// Called for each progress message of the core and once more by endProgress(). It rewrites the
// same terminal line, so other output to standard error has to wait until endProgress() has closed
// that line.
void drawProgress() {
    if (!session.progressOnTerminal || !session.downloading) return;
    const int32_t total = linkState.loggerPointCount;
    const int32_t done = store.valueCount;
    // Multiplied before dividing, in 64 bits so that large counts can't overflow: 500 of 2000
    // points gives 30 * 500 / 2000 = 7 marks. The min() keeps the bar within its width if more
    // values than announced arrive, and a total of 0 leaves it empty instead of dividing by zero.
    const int filled =
        total > 0 ? static_cast<int>(static_cast<int64_t>(progressWidth) * std::min(done, total) / total) : 0;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(progressWidth, ' ');
    std::fprintf(stderr, "\r[%s] %d/%d", bar.c_str(), done, total);
    // The line has no newline yet, so it is flushed explicitly to show at once.
    std::fflush(stderr);
    session.progressDrawn = true;
}

// Draws the final counts and ends the bar line. Call it before session.downloading is cleared,
// since drawProgress() does nothing after that, and before say(), whose text would otherwise run
// on behind the bar. A second call does nothing.
void endProgress() {
    if (!session.progressDrawn) return;
    drawProgress();
    std::fputc('\n', stderr);
    session.progressDrawn = false;
}

// The window's words that do not hold for the tool: it has no title to click, does not stay to
// reconnect, and saves the records itself.
std::string toolWords(const std::string& text) {
    if (text == textOr("ERRPortLost") || text == textOr("ERRPortHangUp")) return textOr("ERRLineLostTool");
    if (text == uiText("MSG3")) return textOr("MSGDownloadCompleteTool");
    return text;
}

// The core's messages, fields and pop-ups as text: the message line only when asked for, since
// the tool says what came of the command itself.
void installTextFace(bool verbose) {
    app.face.message = [verbose](const std::string& raw) {
        const std::string text = toolWords(raw);
        session.lastMessage = text;
        if (verbose && !text.empty()) std::fprintf(stderr, "%s\n", text.c_str());
    };
    app.face.progress = [](const std::string&) { drawProgress(); };
    app.face.identifier = [](const std::string&) {};
    app.face.status = [](const std::string& text) { session.statusText = text; };
    app.face.title = [](const std::string&) {};
    app.face.chart = [] {};
    ui::SetPopupResponder([verbose](const ui::PopupRequest& request) {
        if (verbose) {
            std::fprintf(stderr, "%s: %s\n", request.title.c_str(), request.message.c_str());
        }
        ui::PopupAnswer answer;
        switch (request.kind) {
            case ui::PopupRequest::Kind::FileSelect:
                answer.result = ui::FILE_SELECT_CANCELLED;
                break;
            case ui::PopupRequest::Kind::Prompt:
                answer.result = ui::PROMPT_CANCELLED;
                break;
            // The last button is the one that leaves things as they are.
            case ui::PopupRequest::Kind::Choice:
                answer.result = static_cast<int>(request.buttons.size());
                break;
            default:
                answer.result = 0;
                break;
        }
        return answer;
    });
}

// Decides whether --port is a port number or a device path. At most three digits count as a
// number, which also keeps the later atoi() far from overflow; "1234" is therefore taken as a
// path.
bool allDigits(const std::string& text) {
    if (text.empty() || text.size() > 3) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string comName(int port) {
    return "COM" + std::to_string(port);
}

// True when nothing has been identified, no probe is running and no port is open. All three are
// needed: an open port may still belong to a logger that is about to answer.
bool searchOver() {
    return (app.linkStatus & LINK_IDENTIFIED) == 0 && !linkState.probing && !linkState.portOpen;
}

int exitOfFailure(serial::OpenFailure failure) {
    switch (failure) {
        case serial::OpenFailure::PermissionDenied:
            return EXIT_PERMISSION;
        case serial::OpenFailure::Busy:
        case serial::OpenFailure::StaleLock:
            return EXIT_PORT_BUSY;
        default:
            return EXIT_NO_LOGGER;
    }
}

// Opens the port given (or searches as the window does) and waits for the identification.
int connect(const Options& o) {
    serial::setIgnoreDsr(o.ignoreDsr);
    int only = 0;
    if (!o.port.empty()) {
        if (allDigits(o.port)) {
            only = std::atoi(o.port.c_str());
            if (only < 1 || only > serial::maxPorts) {
                say("--port is a number from 1 to 16 or a device path");
                return EXIT_USAGE;
            }
        } else {
            serial::setPortDevice(1, o.port);
            only = 1;
        }
    }
    if (only > 0) {
        comPortOnly(only);
    } else {
        comPortInit(true);
    }
    // A run before this one may have left a download streaming in: none of it is an answer.
    if (linkState.portOpen) serial::FlushInQ(linkState.comPort);
    startPollWithoutPanel(rhythm::pollTickMs);
    const bool settled =
        waitFor(o.timeoutSeconds, [] { return (app.linkStatus & LINK_IDENTIFIED) != 0 || searchOver(); });
    if (app.linkStatus & LINK_IDENTIFIED) return EXIT_DONE;
    if (!settled) {
        // The search was still trying ports when the time ran out.
        const int port = linkState.comPort;
        say((port >= 1 ? comName(port) + " " + serial::portDevicePath(port) + ": " : std::string()) +
            textOr("WARN2"));
        return EXIT_TIMEOUT;
    }
    if (only > 0) {
        const std::string device = serial::portDevicePath(only);
        std::string text = portOpenFailureText(device);
        if (linkState.searchFailure == serial::OpenFailure::None) {
            text = serial::lastOpenFailure() == serial::OpenFailure::NotFound
                       ? textOr("ERRPortAbsent") + " " + device
                       : comName(only) + " " + device + ": " + textOr("WARN2");
        }
        say(text);
        return exitOfFailure(linkState.searchFailure);
    }
    say(textOr("ERROR1"));
    return exitOfFailure(linkState.searchFailure);
}

// Needs a successful connect() first. Commands that use the unit, the channels or the point count
// call it, because the identification alone does not wait for the status.
int readStatus(const Options& o) {
    if (app.linkStatus & LINK_STATUS_READ) return EXIT_DONE;
    // The status request goes out on the tick after the identification: no need to wait for it.
    pollNow();
    // A port that closes also ends the wait, so a pulled cable does not use up the whole time
    // limit. The second look at portOpen tells that case from a status that was really read.
    if (waitFor(o.timeoutSeconds,
                [] { return (app.linkStatus & LINK_STATUS_READ) != 0 || !linkState.portOpen; }) &&
        linkState.portOpen) {
        return EXIT_DONE;
    }
    say(textOr("WARN2"));
    return EXIT_TIMEOUT;
}

// Waits until every raised request went out on the ticks and its bytes left for the device.
int sendPending(const Options& o) {
    // The callers have only raised pending flags so far; the poll tick does the sending.
    pollSoon();
    // Cleared flags are not enough, since the bytes may still sit in the output queue, and run()
    // closes the port right after the command. The wait ends on an empty queue or on a closed
    // port, and the closed port is then reported as a failure.
    const bool sent = waitFor(o.timeoutSeconds + 6.0, [] {
        const bool pending = app.downloadPending || app.quitPending || app.idPending || app.clockPending ||
                             app.settingsPending || app.alarmPending;
        return !linkState.portOpen || (!pending && serial::GetOutQLen(linkState.comPort) == 0);
    });
    if (!sent || !linkState.portOpen) {
        say(textOr("WARN2"));
        return EXIT_TIMEOUT;
    }
    return EXIT_DONE;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The attached logger's channels, one object each in display order, in words and symbols that
// no language file changes.
std::string channelListJson() {
    const model::Model& row = model::modelOf(linkState.deviceType);
    std::string out = "[";
    for (int slot = 1; slot <= 5; ++slot) {
        const int bit = 1 << (slot - 1);
        if (!model::isModel(linkState.deviceType) || (row.mask & bit) == 0) continue;
        const int channel = row.slotChannels.channel[slot - 1];
        const char* suffix = model::quantityOf(row, channel).name.suffix;
        if (out.size() > 1) out += ", ";
        out += "{\"channel\": " + std::to_string(channel) +
               ", \"quantity\": " + jsonString(quantityWord(row, channel)) +
               ", \"probe\": " + (suffix != nullptr && suffix[0] != '\0' ? std::string(suffix) : "null") +
               ", \"unit\": " + jsonString(model::unitOf(row, channel, imperial(linkState.unitCode)).symbol) +
               ", \"recorded\": " + ((linkState.logChannelMask & bit) != 0 ? "true" : "false") + "}";
    }
    return out + "]";
}

// Everything a script needs, and nothing that a language file words: the prose stays in the
// text output.
std::string statusJson() {
    const std::string offset = ui::UtcOffsetText();
    const std::string start = isoDateTime(linkState.logStartTime, offset);
    std::string out = "{";
    out += "\"port\": " + std::to_string(linkState.comPort);
    out += ", \"device\": " + jsonString(serial::portDevicePath(linkState.comPort));
    out += ", \"identifier\": " + jsonString(linkState.loggerId);
    out += ", \"model\": " + jsonString(linkState.modelCode);
    out += ", \"deviceType\": " + std::to_string(linkState.deviceType);
    out += ", \"firmware\": " + jsonString(linkState.versionTag);
    out += ", \"points\": " + std::to_string(linkState.reportedPointCount);
    out += ", \"intervalSeconds\": " + std::to_string(linkState.sampleInterval);
    out += ", \"unit\": " + jsonString(imperial(linkState.unitCode) ? "imperial" : "metric");
    out += ", \"start\": " + (start.empty() ? std::string("null") : jsonString(start));
    out += ", \"timeZone\": " + jsonString(offset);
    out += ", \"channelMask\": " + std::to_string(linkState.logChannelMask);
    out += ", \"channels\": " + channelListJson();
    return out + "}\n";
}

int statusCommand(const Options& o) {
    int rc = connect(o);
    if (rc == EXIT_DONE) rc = readStatus(o);
    if (rc != EXIT_DONE) return rc;
    if (o.json) {
        std::fputs(statusJson().c_str(), stdout);
        return EXIT_DONE;
    }
    std::string date, time;
    cRtc2Rtc(linkState.logStartTime, &date, &time);
    const std::string channels = trimmed(channelListText(linkState.deviceType, linkState.logChannelMask));
    const std::string unit = imperial(linkState.unitCode) ? "imperial" : "metric";
    const std::string device = serial::portDevicePath(linkState.comPort);
    std::printf("Port:        %s %s\n", comName(linkState.comPort).c_str(), device.c_str());
    std::printf("Identifier:  %s\n", linkState.loggerId.c_str());
    std::printf("Model:       %s (type %d)\n", linkState.modelCode.c_str(), linkState.deviceType);
    std::printf("Firmware:    %s\n", linkState.versionTag.c_str());
    std::printf("Status:      %s\n", session.statusText.c_str());
    std::printf("Points:      %d\n", linkState.reportedPointCount);
    std::printf("Interval:    %d s\n", linkState.sampleInterval);
    std::printf("Unit:        %s\n", unit.c_str());
    std::printf("Start:       %s %s\n", date.c_str(), time.c_str());
    std::printf("Channels:    %s\n", channels.c_str());
    return EXIT_DONE;
}

// The records as the format asked for, to standard output: the same bytes a file would get (a
// spreadsheet without its side file, which has nowhere to go).
int writeRecordsToStandardOutput(const Options& o) {
    std::string bytes, error;
    if (o.format == OutputFormat::Workbook) {
        if (!formatSpreadsheetWorkbook(&bytes, &error)) {
            say(error);
            return EXIT_WRITE_ERROR;
        }
    } else {
        bytes = o.format == OutputFormat::Spreadsheet ? spreadsheetFileBytes() : formatDataFile();
    }
    if (!writeOutput("-", bytes, &error)) {
        say(error);
        return EXIT_WRITE_ERROR;
    }
    session.written = true;
    return EXIT_DONE;
}

int writeRecords(const Options& o) {
    // A stop signal before the file is replaced leaves the old one; after it, the run succeeded.
    if (stopSignal != 0) return EXIT_FAILED;
    // Records piped on are the next program's to keep: the logger's reminder stays as it was.
    if (o.output == "-") return writeRecordsToStandardOutput(o);
    std::string error;
    const bool written = o.format == OutputFormat::Workbook      ? exportSpreadsheetWorkbook(o.output, &error)
                         : o.format == OutputFormat::Spreadsheet ? exportSpreadsheet(o.output, &error)
                                                                 : saveDataFile(o.output, &error);
    if (!written) {
        // The exports name the file they could not write.
        say(o.format != OutputFormat::Data ? error : o.output + ": " + error);
        return EXIT_WRITE_ERROR;
    }
    session.written = true;
    // As after the window's Save: the records are safe.
    app.linkStatus &= static_cast<uint8_t>(~LINK_DOWNLOAD_DONE);
    if (o.format == OutputFormat::Data) {
        // A data file the user asked for is one of the user's files, as after the window's Save.
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(o.output, ec);
        if (!ec) addRecentFile(absolute.lexically_normal().string());
    }
    return EXIT_DONE;
}

// A download that ended before its last record: the core has kept what arrived as a partial copy
// and said so; that is the line to print. The logger is told to stop, so the next call finds it
// ready; no file is written under the name asked for.
int downloadEndedEarly(const Options& o) {
    endProgress();
    session.downloading = false;
    // After a lost line the counts follow the line's own notice, on the next turn of the loop.
    if (!linkState.portOpen && download.partial) {
        const std::string before = session.lastMessage;
        ui::ProcessEventsFor(500, [&before] { return session.lastMessage != before; });
    }
    const std::string told = session.lastMessage;
    if (linkState.portOpen && app.quitPending) sendPending(o);
    say(told.empty() ? textOr("WARN2") : told);
    return EXIT_TIMEOUT;
}

// A logger may announce fewer values than it sends (or none, or a negative count). The window
// takes every record that comes; so does the tool, until the line has been quiet for a second
// (at most the time limit), so that both write the same file. False on a stop signal.
bool takeRecordsUntilQuiet(const Options& o) {
    const double quiet = std::min(o.timeoutSeconds, double(rhythm::lateRecordQuietMs) / rhythm::msPerSecond);
    while (linkState.portOpen) {
        const int32_t before = store.recordCount;
        if (!waitFor(quiet, [&] { return store.recordCount != before || !linkState.portOpen; })) {
            return stopSignal == 0;
        }
    }
    return true;
}

int downloadCommand(const Options& o) {
    int rc = connect(o);
    if (rc == EXIT_DONE) rc = readStatus(o);
    if (rc != EXIT_DONE) return rc;
    session.downloading = true;
    // The window's rule for a logger that stopped answering, with this run's time limit.
    downloadTuning.silenceLimitMs = rhythm::msFromSeconds(o.timeoutSeconds);
    // The tool starts with nothing to protect: lines a previous run left on the wire are no
    // records of the user's that Start should ask about.
    app.linkStatus &= static_cast<uint8_t>(~LINK_DOWNLOAD_DONE);
    startDownloadOrStopLive();
    if (!app.downloadPending) {
        const int line = serial::GetComLineStatus(linkState.comPort);
        if (line < 0 || (line & serial::LINE_STATUS_DSR) == 0) {
            say(textOr("WARNNoLogger"));
            return EXIT_NO_LOGGER;
        }
        say(textOr("ERRDownloadNotStarted"));
        return EXIT_FAILED;
    }
    const auto finished = [] {
        return (app.linkStatus & LINK_DOWNLOAD_DONE) != 0 || !linkState.portOpen ||
               (!download.awaitingRecords && store.recordCount == 0 && linkState.loggerPointCount == 0);
    };
    // The time limit counts from the last record: a long download is no timeout.
    while (!finished()) {
        const int32_t before = store.recordCount;
        if (!waitFor(o.timeoutSeconds, [&] { return finished() || store.recordCount != before; })) {
            if (stopSignal != 0) {
                // Ctrl+C or SIGTERM: what arrived is kept as a partial copy, and the logger would
                // go on sending into the next call.
                endDownloadEarly(DownloadEnd::EndButton);
                app.quitPending = true;
                stopLoggerAtOnce();
                return EXIT_FAILED;
            }
            endDownloadEarly(DownloadEnd::Silent);
            return downloadEndedEarly(o);
        }
    }
    if (download.partial) return downloadEndedEarly(o);
    if (!takeRecordsUntilQuiet(o)) {
        app.quitPending = true;
        stopLoggerAtOnce();
        return EXIT_FAILED;
    }
    if (download.partial) return downloadEndedEarly(o);
    endProgress();
    session.downloading = false;
    if (const int32_t notKept = downloadRecordsNotKept(); notKept > 0) {
        // The logger would go on sending the rest into the next call.
        app.quitPending = true;
        sendPending(o);
        say(filledText("ERRLoggerTooMany", maxStoreRecords, int64_t{store.recordCount} + notKept) + " " +
            textOr("MSGNothingWritten"));
        return EXIT_TOO_MANY;
    }
    if (!(app.linkStatus & LINK_DOWNLOAD_DONE)) {
        if (!linkState.portOpen) {
            say(textOr("ERRLineLostTool"));
            return EXIT_TIMEOUT;
        }
        say(textOr("MSGNoRecords"));
        return EXIT_FAILED;
    }
    return writeRecords(o);
}

int setClockCommand(const Options& o) {
    int rc = connect(o);
    if (rc != EXIT_DONE) return rc;
    // An empty text means the clock request was queued. Otherwise the refusal is shown with the
    // computer's own date and time, which are what was refused.
    const std::string refusal = captureClockFromPc();
    if (!refusal.empty()) {
        say(refusal + " (" + dateTimeNow() + ")");
        return EXIT_REFUSED;
    }
    return sendPending(o);
}

std::string planRefusalText(const PlanRefusal& r) {
    switch (r.field) {
        case PlanField::Points:
            return "--points must be " + std::to_string(planPointsMin) + " to " +
                   std::to_string(planPointsMax);
        case PlanField::Interval:
            return "--interval must be 0:00:01 to 99:59:59, minutes and seconds 0 to 59";
        case PlanField::Channels:
            return "--channels must name at least one channel this logger has";
        case PlanField::StartMode:
            return "this logger has no start on alarm";
        case PlanField::Unit:
            return "--unit is metric or imperial";
        case PlanField::AlarmLimit:
            return "alarm limits must be -1000 to 10000";
        case PlanField::StartDateTime: {
            std::string text = r.dateReason;
            if (!r.timeReason.empty()) text += (text.empty() ? "" : " ") + r.timeReason;
            return text;
        }
        default:
            return {};
    }
}

std::string channelsMissingText(int missing) {
    std::string list;
    for (int i = 0; i < 3; ++i) {
        if (missing & (1 << i)) list += (list.empty() ? "" : ", ") + std::to_string(i + 1);
    }
    int has = 0;
    std::string present;
    for (int i = 0; i < 3; ++i) {
        if (store.liveChannelMask & (1 << i)) {
            present += (present.empty() ? "" : ",") + std::to_string(i + 1);
            ++has;
        }
    }
    return "--channels: this logger (type " + std::to_string(linkState.deviceType) + ") has no channel " +
           list + "; it has " + (has == 1 ? "channel " : "channels ") + present;
}

int programCommand(const Options& o) {
    int rc = connect(o);
    if (rc == EXIT_DONE && o.plan.any()) rc = readStatus(o);
    if (rc != EXIT_DONE) return rc;
    // Every value is checked before anything is queued: a refusal sends nothing at all.
    if (o.loggerId || o.sleep) {
        const std::string id = o.loggerId.value_or(linkState.loggerId);
        const std::string refusal = loggerIdRefusal(id);
        if (!refusal.empty()) {
            say(refusal);
            return EXIT_REFUSED;
        }
    }
    if (o.plan.any()) {
        RecordingChoice c;
        const PlanOptions& p = o.plan;
        if (p.points) c.points = *p.points;
        if (p.interval) {
            c.hours = p.interval->hours;
            c.minutes = p.interval->minutes;
            c.seconds = p.interval->seconds;
        }
        if (p.startMode) c.startMode = *p.startMode;
        c.startDate = p.startDate;
        c.startTime = p.startTime;
        // The dialog shows the logger's own unit until the user changes it.
        c.unit = p.unit.value_or(imperial(linkState.unitCode) ? 'I' : 'M');
        if (p.channels) {
            // The dialog offers only the channels the model has; one it lacks is no choice to drop.
            const int missing = *p.channels & ~(store.liveChannelMask & 0x07) & 0x07;
            if (missing != 0) {
                say(channelsMissingText(missing));
                return EXIT_REFUSED;
            }
            for (int i = 0; i < 3; ++i) c.recordChannel[i] = (*p.channels & (1 << i)) != 0;
        }
        for (int i = 0; i < 4; ++i) {
            if (p.alarm[i]) {
                c.alarmSwitch[i] = true;
                c.alarmLimit[i] = *p.alarm[i];
            }
        }
        const PlanRefusal refusal = captureRecordingPlan(c);
        if (refusal.refused()) {
            say(planRefusalText(refusal));
            return EXIT_REFUSED;
        }
    }
    if (o.loggerId || o.sleep) {
        const bool sleep = o.sleep.value_or(pendingSettings.sleepMode != 0);
        captureIdentifier(o.loggerId.value_or(linkState.loggerId), sleep);
    }
    return sendPending(o);
}

int stopCommand(const Options& o) {
    int rc = connect(o);
    if (rc != EXIT_DONE) return rc;
    app.quitPending = true;
    noteAudit({"stop", "", "", "by=command-line"});
    return sendPending(o);
}

int portsCommand(const Options& o) {
    applyPortOverrides();
    if (o.json) {
        std::string out = "[";
        for (const serial::PortListing& port : serial::listPorts()) {
            out += std::string(out.size() > 1 ? ",\n " : "") + "{\"port\": " + std::to_string(port.number) +
                   ", \"device\": " + jsonString(port.device) +
                   ", \"present\": " + (port.present ? "true" : "false") +
                   ", \"description\": " + jsonString(port.description) +
                   ", \"maker\": " + jsonString(port.maker) +
                   ", \"serialNumber\": " + jsonString(port.serialNumber) +
                   ", \"byId\": " + jsonString(port.byId) + "}";
        }
        std::fputs((out + "]\n").c_str(), stdout);
        return EXIT_DONE;
    }
    for (const serial::PortListing& port : serial::listPorts()) {
        std::printf("%s\n", portListText(port).c_str());
        if (!port.present) continue;
        std::string detail = portDetailText(port);
        std::size_t pos = 0;
        while (pos <= detail.size()) {
            const std::size_t end = detail.find('\n', pos);
            std::printf("    %s\n", detail.substr(pos, end == std::string::npos ? end : end - pos).c_str());
            if (end == std::string::npos) break;
            pos = end + 1;
        }
    }
    return EXIT_DONE;
}

// Fills the store from a file instead of a logger, so convert and report need no port.
int loadInput(const Options& o) {
    std::string error;
    if (!loadDataFile(o.input, &error)) {
        say(o.input + ": " + error);
        return EXIT_READ_ERROR;
    }
    return EXIT_DONE;
}

// A file with more records than the store holds is refused whole: a converted file or a report
// of its first part would pass for all of it.
int refuseRecordsBeyondLimit(const Options& o) {
    if (dataFile.recordsBeyondLimit <= 0) return EXIT_DONE;
    say(o.input + ": " + recordsBeyondLimitText() + " " + textOr("MSGNothingWritten"));
    return EXIT_TOO_MANY;
}

int convertCommand(const Options& o) {
    int rc = loadInput(o);
    if (rc == EXIT_DONE) rc = refuseRecordsBeyondLimit(o);
    return rc != EXIT_DONE ? rc : writeRecords(o);
}

int reportCommand(const Options& o) {
    int rc = loadInput(o);
    if (rc == EXIT_DONE) rc = refuseRecordsBeyondLimit(o);
    if (rc != EXIT_DONE) return rc;
    const ReportSettings settings = readReportSettings();
    const ReportData data = collectReport(RecordsOrigin::File, o.input, std::string(), settings);
    if (stopSignal != 0) return EXIT_FAILED;
    std::string error;
    if (!writeReport(data, settings, o.output, &error)) {
        say(o.output + ": " + error);
        return EXIT_WRITE_ERROR;
    }
    // As sha256sum prints it, so that a printed report can be matched with its PDF.
    std::string sha256;
    if (ui::FileSha256(o.output, &sha256, nullptr)) std::printf("%s  %s\n", sha256.c_str(), o.output.c_str());
    session.written = true;
    return EXIT_DONE;
}

int dispatch(const Options& o) {
    const std::string& c = o.command;
    if (c == "ports") return portsCommand(o);
    if (c == "status") return statusCommand(o);
    if (c == "download") return downloadCommand(o);
    if ((c == "set-clock" || c == "program") && o.reason.empty() && audit::reasonRequired(c)) {
        say(c + ": " + textOr("ReasonRequired") + " (--reason)");
        return EXIT_USAGE;
    }
    if (c == "set-clock") return setClockCommand(o);
    if (c == "program") return programCommand(o);
    if (c == "stop") return stopCommand(o);
    if (c == "convert") return convertCommand(o);
    if (c == "report") return reportCommand(o);
    if (c == "archive") return archiveCommand(o);
    if (c == "audit") return auditCommand(o);
    if (c == "sign") return signCommand(o);
    if (c == "verify") return verifyReportCommand(o);
    if (c == "compare") return compareCommand(o);
    return EXIT_USAGE;
}

// Under cron or a service there is no XDG_RUNTIME_DIR, and the toolkit says so on standard error
// on every run, which cron mails to the user. A folder of the tool's own (0700, as the toolkit
// wants it) stands in for the run and goes with it.
class PrivateRuntimeFolder {
  public:
    void provide() {
        const char* given = std::getenv("XDG_RUNTIME_DIR");
        if (given != nullptr && given[0] != '\0') return;
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "meltrix-runtime-XXXXXX").string();
        if (ec) pattern = "/tmp/meltrix-runtime-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        folder_ = pattern;
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }
    ~PrivateRuntimeFolder() {
        if (folder_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

  private:
    std::string folder_;
};

}  // namespace

// Silent once a stop signal has come. A wait cut short by Ctrl+C returns false just as a timeout
// does, and its caller would otherwise report a timeout that never happened; run() prints the one
// line about the signal.
void say(const std::string& text) {
    if (stopSignal == 0) std::fprintf(stderr, "meltrix-cli: %s\n", text.c_str());
}

int usageError(const std::string& text) {
    std::fprintf(stderr, "meltrix-cli: %s (see meltrix-cli --help)\n", text.c_str());
    return EXIT_USAGE;
}

bool writeOutput(const std::string& path, const std::string& bytes, std::string* error) {
    if (path != "-") return writeDataFileText(path, bytes, error);
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
    if (!written && error != nullptr) *error = std::string("standard output: ") + std::strerror(errno);
    return written;
}

int run(const Options& o, int argc, char** argv) {
    session = Session{};
    session.progressOnTerminal = ::isatty(STDERR_FILENO) == 1;
    PrivateRuntimeFolder runtimeFolder;
    if (o.command == "report" || compareWritesReport(o)) {
        // The report's chart is a widget: the only command that needs the widget run time. It runs
        // on the offscreen platform, so it still needs no display.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        runtimeFolder.provide();
        if (ui::InitRunTime(argc, argv) != 0) {
            say("the toolkit could not start");
            return EXIT_FAILED;
        }
    } else if (ui::InitHeadlessRunTime(argc, argv) != 0) {
        say("the toolkit could not start");
        return EXIT_FAILED;
    }
    installTextFace(o.verbose);
    // Downloads are kept as the window program keeps them, a partial one too.
    dataHooks.keepDownload = &keepDownload;
    dataHooks.keepPartialDownload = &keepPartialDownload;
    if (!lpInitWithoutWindows()) {
        say(textOr("ERRMemory"));
        return EXIT_FAILED;
    }
    linkInit();
    connectArchive(o);
    connectAudit(o);
    catchStopSignals();
    int rc = dispatch(o);
    stopPollWithoutPanel();
    // Closing the ports removes their lock files.
    serial::CloseAllPorts();
    if (stopSignal != 0 && !session.written) {
        endProgress();
        std::fprintf(stderr, "meltrix-cli: stopped by signal %d\n", static_cast<int>(stopSignal));
        rc = 128 + stopSignal;
    }
    return rc;
}

}  // namespace cli
