// The run time without windows: the event loop, timers, pop-ups as requests, the clock and the
// user's folders. Needs QtCore alone; the window half of the toolkit (Ui.cpp) stands on it.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>
#include <cassert>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

#include "layout/PanelDefs.h"
#include "platform/FileOpen.h"
#include "platform/Ini.h"
#include "platform/QtText.h"
#include "platform/RunTimeParts.h"
#include "platform/Ui.h"

namespace ui {
namespace {

using qt::qs;
using qt::ss;

struct RunTimeState {
    // While this is set, pop-ups take their answer from it and open no dialog.
    PopupResponder responder;
    std::vector<PopupRequest> popupLog;
    // Empty means the system clock; when set, Now() returns its result unchanged.
    std::function<LocalDateTime()> clock;
    int quitCode = 0;
    // A quit asked for before or outside the loop it ends (a signal during a start-up pop-up):
    // it still ends the next loop, and no pop-up waits for an answer meanwhile.
    bool quitRequested = false;
    WiringFaultHandler wiringFault;
};

// Built on first use, so a handler or responder can be set even during static initialisation,
// whatever order the files are initialised in.
RunTimeState& state() {
    static RunTimeState s;
    return s;
}

int g_argc = 1;
char g_arg0[] = "meltrix";
char* g_argv[] = {g_arg0, nullptr};

}  // namespace

namespace detail {

// The class is checked by name because this file uses QtCore alone and cannot name the widget
// class; inherits() accepts subclasses as well.
bool windowsReady() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && application->inherits("QApplication");
}

bool quitRequested() {
    return state().quitRequested;
}

void keepArguments(int argc, char** argv, int** keptArgc, char*** keptArgv) {
    if (argc > 0 && argv) {
        g_argc = argc;
        // Only the pointers are copied, not the strings, so the caller's strings must live as long
        // as the application object. The array is static for the same reason.
        static std::vector<char*> args(argv, argv + argc);
        // By convention argv ends in a null pointer that argc does not count. It is added before
        // data() is taken, since growing the vector may move its storage.
        args.push_back(nullptr);
        *keptArgc = &g_argc;
        *keptArgv = args.data();
        return;
    }
    *keptArgc = &g_argc;
    *keptArgv = g_argv;
}

// An installed handler receives every fault and nothing else happens. Without one, a debug build
// stops at the assertion, and a build without assertions prints the first fault only.
void wiringFault(const std::string& what) {
    if (state().wiringFault) {
        state().wiringFault(what);
        return;
    }
    // A negated string literal is false, so the assertion fails whenever it is reached; the
    // literal is there to appear in the message.
    assert(!"layout wiring fault" && what.c_str());
    static bool warned = false;
    if (!warned) {
        warned = true;
        std::fprintf(stderr, "meltrix: layout wiring fault: %s\n", what.c_str());
    }
}

}  // namespace detail

// ---- Run time -------------------------------------------------------------------------------

int InitHeadlessRunTime(int argc, char** argv) {
    // An application that already exists, with or without widgets, is kept and counts as success.
    if (QCoreApplication::instance()) return 0;
    int* keptArgc = nullptr;
    char** keptArgv = nullptr;
    detail::keepArguments(argc, argv, &keptArgc, &keptArgv);
    new QCoreApplication(*keptArgc, keptArgv);
    QCoreApplication::setApplicationName(QStringLiteral("Meltrix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MELTRIX_VERSION));
    // This has to follow the constructor, which on Unix adopts the user's locale. With a
    // decimal-comma locale, C functions would otherwise write 1.5 as "1,5" and stop reading "1.5"
    // at the point.
    std::setlocale(LC_NUMERIC, "C");
    return 0;
}

bool HeadlessRunTime() {
    return QCoreApplication::instance() != nullptr && !detail::windowsReady();
}

// Returns -1 without an application, otherwise the exit code given to the quit that ended the
// loop.
int RunUserInterface() {
    if (!QCoreApplication::instance()) return -1;
    // A quit that came before the loop is used up here: its code is returned without entering the
    // loop, and the next call runs normally.
    if (state().quitRequested) {
        state().quitRequested = false;
        return state().quitCode;
    }
    const int code = QCoreApplication::exec();
    // A quit made inside the loop sets the flag too. Left set, it would end the next loop before
    // it began.
    state().quitRequested = false;
    return code;
}

// Qt's exit() does nothing when no loop is running, so the code and the flag are stored first for
// RunUserInterface to find.
void QuitUserInterface(int code) {
    state().quitCode = code;
    state().quitRequested = true;
    QCoreApplication::exit(code);
}

void ProcessSystemEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Polls in slices of up to 5 ms without sleeping when idle, and returns true as soon as the
// condition holds. With a limit of 0 no events are processed and the condition is merely tested.
bool ProcessEventsFor(int milliseconds, const std::function<bool()>& until) {
    QElapsedTimer timer;
    timer.start();
    while (true) {
        if (until && until()) return true;
        if (timer.elapsed() >= milliseconds) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents() leaves objects given to deleteLater() alone, so their deletion is sent
        // explicitly; otherwise they would live on until control returned to an outer loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // One last test, as the condition may have come true since the one at the top of the loop.
    // Without a condition the result is false.
    return until ? until() : false;
}

// Like ProcessEventsFor, but sleeps between events. Without an application there is nothing to
// wait for, so the condition is tested once.
bool WaitForEvents(int milliseconds, const std::function<bool()>& until) {
    if (!QCoreApplication::instance()) return until ? until() : false;
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the wait now and then, so the time limit holds when nothing else happens.
    QTimer wake;
    // The wait below blocks until an event arrives, so this timer bounds how late the limit is
    // noticed: about 20 ms, plus the time handlers take.
    wake.start(20);
    while (!(until && until())) {
        if (elapsed.elapsed() >= milliseconds) return until ? until() : false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The application object is the timer's context, so a call still pending when that object is
// destroyed is dropped. Without an application the function is discarded.
void CallLater(int milliseconds, std::function<void()> fn) {
    if (!QCoreApplication::instance()) return;
    QTimer::singleShot(milliseconds, QCoreApplication::instance(), std::move(fn));
}

void SetWiringFaultHandler(WiringFaultHandler handler) {
    state().wiringFault = std::move(handler);
}

// Reads a control's value from a saved state without needing its panel on screen. Returns 0 on
// success, -1 for an unknown panel or control or a null value pointer, -2 for a file that is
// missing or refused, and -3 for an entry that is absent, not an integer or outside its ring. On
// failure *value is left unchanged.
int GetSavedCtrlVal(const std::string& file, int state, int layoutPanel, int control, int* value) {
    const layout::qt::PanelDef* def = layout::qt::findPanelDef(layoutPanel);
    if (!def || !value) return -1;
    const char* name = nullptr;
    for (const layout::qt::ControlDef& c : def->controls) {
        if (c.id == control) name = c.name;
    }
    if (!name) return -1;
    // QSettings treats a missing file as an empty one, which would end as -3 instead of -2.
    if (!QFileInfo::exists(qs(file))) return -2;
    if (fileopen::checkReplaceable(file, nullptr) != fileopen::Problem::None) return -2;
    QSettings settings(qs(file), QSettings::IniFormat);
    bool ok = false;
    const int saved =
        settings.value(QStringLiteral("State%1/%2").arg(state).arg(QString::fromLatin1(name))).toInt(&ok);
    if (!ok) return -3;
    // For a ring the file holds the position, not the value: with ring values 10, 20, 50 a saved 1
    // gives 20, and a saved 3 is refused.
    const std::vector<int>* ring = layout::qt::ringValues(layoutPanel, name);
    if (!ring) {
        *value = saved;
        return 0;
    }
    if (saved < 0 || saved >= static_cast<int>(ring->size())) return -3;
    *value = (*ring)[static_cast<std::size_t>(saved)];
    return 0;
}

// ---- Pop-ups ---------------------------------------------------------------------------------

void SetPopupResponder(PopupResponder responder) {
    state().responder = std::move(responder);
}
bool HasPopupResponder() {
    return static_cast<bool>(state().responder);
}
PopupAnswer AskResponder(const PopupRequest& request) {
    return state().responder ? state().responder(request) : PopupAnswer{};
}
// This refers to the live log: later pop-ups and ClearPopupLog() change it, so copy it to keep a
// snapshot.
const std::vector<PopupRequest>& PopupLog() {
    return state().popupLog;
}
void ClearPopupLog() {
    state().popupLog.clear();
}
void RecordPopup(const PopupRequest& request) {
    // A bounded log: a runaway loop of pop-ups must not eat memory.
    if (state().popupLog.size() >= 10000) state().popupLog.erase(state().popupLog.begin());
    state().popupLog.push_back(request);
}

// Gives each label without an ampersand a shortcut letter that no other label uses, if it has one.
// For "&Save", "Skip", "Stop" the first pass takes s; Skip then gets k ("S&kip") and Stop gets t
// ("S&top"). Order and count stay the same.
std::vector<std::string> withMnemonics(const std::vector<std::string>& labels) {
    std::vector<std::string> out = labels;
    QString taken;
    // Letters marked by hand are collected from all labels first, so an automatic choice in an
    // early label cannot take one that a later label has claimed.
    for (const std::string& label : labels) {
        const QString text = qs(label);
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < text.size()) taken += text[amp + 1].toLower();
    }
    for (std::string& label : out) {
        QString text = qs(label);
        if (text.contains(QLatin1Char('&'))) continue;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i].toLower();
            if (!c.isLetterOrNumber() || taken.contains(c)) continue;
            taken += c;
            text.insert(i, QLatin1Char('&'));
            break;
        }
        label = ss(text);
    }
    return out;
}

// Every pop-up is recorded and offered to the responder first; only then is a dialog shown, by
// the window half of the toolkit (a program without windows has none to show).
int MessagePopup(const std::string& title, const std::string& message) {
    return MessagePopup(title, message, std::string());
}

int MessagePopup(const std::string& title, const std::string& message, const std::string& details) {
    PopupRequest request;
    request.kind = PopupRequest::Kind::Message;
    request.title = title;
    request.message = message;
    request.details = details;
    RecordPopup(request);
    if (HasPopupResponder()) return AskResponder(request).result;
    return detail::showMessage(title, message, details);
}

// The result is the button's position counted from 1. An answer outside that range becomes the
// last button: with three buttons, both 0 and 7 give 3. Without buttons the request is logged and
// 0 returned, with nobody asked.
int GenericMessagePopup(const std::string& title, const std::string& message,
                        const std::vector<std::string>& buttons) {
    PopupRequest request;
    request.kind = PopupRequest::Kind::Choice;
    request.title = title;
    request.message = message;
    request.buttons = buttons;
    RecordPopup(request);
    const int count = static_cast<int>(buttons.size());
    if (count == 0) return 0;
    if (HasPopupResponder()) {
        const int result = AskResponder(request).result;
        return result >= 1 && result <= count ? result : count;
    }
    return detail::showChoice(title, message, buttons);
}

int FileSelectPopup(const std::string& defaultDirectory, const std::string& defaultPattern,
                    const std::string& typeList, const std::string& title, bool saveDialog, std::string* path,
                    const std::string& defaultName) {
    PopupRequest request;
    request.kind = PopupRequest::Kind::FileSelect;
    request.title = title;
    request.defaultDirectory = defaultDirectory;
    request.defaultName = defaultName;
    request.pattern = defaultPattern;
    request.typeList = typeList;
    request.saveDialog = saveDialog;
    RecordPopup(request);
    if (HasPopupResponder()) {
        PopupAnswer answer = AskResponder(request);
        if (path) *path = answer.result == FILE_SELECT_CANCELLED ? std::string() : answer.text;
        return answer.result;
    }
    std::string chosen;
    const int result = detail::showFileSelect(request, &chosen);
    if (path) *path = result == FILE_SELECT_CANCELLED ? std::string() : chosen;
    return result;
}

// *rows supplies the starting rows and receives the edited ones. A responder's answer with a
// different number of rows counts as cancelled and leaves them as they were.
int FormPopup(const std::string& title, const std::string& message,
              const std::vector<std::string>& fieldTitles, const std::vector<std::string>& choices,
              std::vector<FormRow>* rows) {
    if (rows == nullptr) return PROMPT_CANCELLED;
    PopupRequest request;
    request.kind = PopupRequest::Kind::Form;
    request.title = title;
    request.message = message;
    request.buttons = choices;
    request.fieldTitles = fieldTitles;
    request.rows = *rows;
    RecordPopup(request);
    if (HasPopupResponder()) {
        PopupAnswer a = AskResponder(request);
        if (a.result != PROMPT_OK || a.rows.size() != rows->size()) return PROMPT_CANCELLED;
        *rows = a.rows;
        return PROMPT_OK;
    }
    return detail::showForm(title, message, fieldTitles, choices, rows);
}

int PromptPopup(const std::string& title, const std::string& message, int maxLength, std::string* answer) {
    PopupRequest request;
    request.kind = PopupRequest::Kind::Prompt;
    request.title = title;
    request.message = message;
    request.maxLength = maxLength;
    RecordPopup(request);
    std::string text;
    int result = PROMPT_CANCELLED;
    if (HasPopupResponder()) {
        PopupAnswer a = AskResponder(request);
        result = a.result;
        text = a.text;
    } else {
        result = detail::showPrompt(title, message, maxLength, &text);
    }
    // The limit applies to responder and dialog answers alike and counts bytes of UTF-8, not
    // characters; a negative maxLength means no cut here.
    if (maxLength >= 0 && text.size() > static_cast<size_t>(maxLength))
        text.resize(static_cast<size_t>(maxLength));
    if (answer) *answer = result == PROMPT_OK ? text : std::string();
    return result;
}

// ---- Dates, times, paths ---------------------------------------------------------------------

// Qt has the system read its time zone file again for every local time it makes, which a live
// reading felt; looking once a minute still notices a change of zone soon enough.
LocalDateTime Now() {
    if (state().clock) return state().clock();
    using Steady = std::chrono::steady_clock;
    static std::atomic<Steady::rep> zoneReadAt{std::numeric_limits<Steady::rep>::min()};
    const Steady::rep steadyNow = Steady::now().time_since_epoch().count();
    const Steady::rep lastRead = zoneReadAt.load(std::memory_order_relaxed);
    // The starting value is tested by itself first, because subtracting it from the current time
    // would overflow.
    if (lastRead == std::numeric_limits<Steady::rep>::min() ||
        Steady::duration(steadyNow - lastRead) >= std::chrono::minutes(1)) {
        ::tzset();
        zoneReadAt.store(steadyNow, std::memory_order_relaxed);
    }
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    LocalDateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    return t;
}

void SetClockOverride(std::function<LocalDateTime()> clock) {
    state().clock = std::move(clock);
}

// Formats the offset in force now, daylight saving included: -12600 seconds becomes 210 minutes
// and "-03:30". It asks the system directly, so a clock override has no effect.
std::string UtcOffsetText() {
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    const long offset = local.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return buffer;
}

// Month, day, year: 7 March 2024 gives "03-07-2024". Like TimeStr, it follows a clock override
// through Now().
std::string DateStr() {
    LocalDateTime t = Now();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", t.month, t.day, t.year);
    return buffer;
}

std::string TimeStr() {
    LocalDateTime t = Now();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buffer;
}

std::string GetProjectDir() {
    if (!QCoreApplication::instance()) return ".";
    return ss(QCoreApplication::applicationDirPath());
}

// An absolute fileName is returned without the directory, as QDir::filePath does.
std::string MakePathname(const std::string& directory, const std::string& fileName) {
    if (directory.empty()) return fileName;
    return ss(QDir(qs(directory)).filePath(qs(fileName)));
}

bool CompareStringsIgnoreCase(const std::string& a, const std::string& b) {
    return ini::equalsIgnoreCase(a, b);
}

// A folder named by the environment variable is used exactly as given; "/meltrix" is added only to
// the default location. The folder is created if absent.
std::string UserConfigDir() {
    QString dir = qEnvironmentVariable("MELTRIX_CONFIG_DIR");
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.config");
        dir += QStringLiteral("/meltrix");
    }
    QDir().mkpath(dir);
    return ss(dir);
}

std::string UserDocumentsDir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) dir = QDir::homePath();
    return ss(dir);
}

}  // namespace ui
