// Serial port set-up: start-up opening, the search of ports 1 to 16, the serial settings dialog,
// and the title click that restarts identification.

#include <string>
#include <utility>

#include "data/Download.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/Chart.h"
#include "platform/Ini.h"
#include "platform/Serial.h"
#include "platform/Ui.h"
#include "state/AppState.h"
#include "state/Rhythm.h"

namespace {

constexpr int queueSize = 1023;
// Poll ticks a freshly opened port gets to answer the identification before the search moves on.
constexpr int probeTickLimit = rhythm::ticksIn(rhythm::portProbeMs);

std::string comName(int port) {
    return "COM" + std::to_string(port);
}

void searchNext();

// A new search: nothing queued, owed or gone wrong yet.
void resetSearch() {
    linkState.searchFailure = serial::OpenFailure::None;
    linkState.searchQueue.clear();
    linkState.searchListOwed = 0;
    linkState.searchProblems.clear();
    linkState.searchDetails.clear();
    linkState.searchNoLine.clear();
    linkState.searchSilent.clear();
}

// Every port present now, in search order, but the one tried already.
void queueListedPorts(int tried) {
    for (int port : serial::searchOrder(serial::listPorts())) {
        if (port != tried) linkState.searchQueue.push_back(port);
    }
}

// Whether the search has ports left, listing them first if that was put off.
bool morePortsToTry() {
    if (linkState.searchListOwed >= 1) queueListedPorts(std::exchange(linkState.searchListOwed, 0));
    return !linkState.searchQueue.empty();
}

// The device vanished (unplugged, hang-up): keep every record, say so once, and watch for it.
void onPortLost(int port, bool deviceGone) {
    if (port != linkState.comPort) return;
    linkState.portOpen = false;
    // Every record that arrived stays, charted and saveable.
    downloadInterrupted();
    if (linkState.probing && morePortsToTry()) {
        // A port being tried went away before it answered: try the next one.
        linkState.probing = false;
        searchNext();
        return;
    }
    linkState.probing = false;
    linkState.awaitingReturn = true;
    app.linkStatus &= static_cast<uint8_t>(~(LINK_IDENTIFIED | LINK_STATUS_READ));
    showLoggerAttached(false);
    sendWarnMessage(deviceGone ? textOr("ERRPortLost") : textOr("ERRPortHangUp"));
}

void setSearchDefaults() {
    linkState.baudRate = 38400;
    linkState.parity = 0;
    linkState.dataBits = 8;
    linkState.stopBits = 1;
    linkState.portOpen = false;
}

// Makes an opened port deliver the logger's lines.
void attachLineReceiver(int port) {
    serial::SetComLostCallback(&onPortLost);
    serial::SetComTime(port, 1.0);
    serial::FlushInQ(port);
    serial::FlushOutQ(port);
    serial::InstallComCallback(port, serial::EVENT_RX_CHAR, 0, 13, &comPortCharDetCallBack, nullptr);
    linkState.devicePath = serial::portDevicePath(port);
    linkState.deviceById = serial::byIdName(linkState.devicePath);
    linkState.awaitingReturn = false;
}

bool loggerPresent(int port) {
    int status = serial::GetComLineStatus(port);
    return status >= 0 && (status & serial::LINE_STATUS_DSR) != 0;
}

// What stopped a port from opening, in words a technician can act on; empty when the device is
// simply not there.
std::string openFailureText(const std::string& device) {
    switch (serial::lastOpenFailure()) {
        case serial::OpenFailure::PermissionDenied:
            return textOr("ERRPortPermission") + " " + device;
        case serial::OpenFailure::Busy: {
            std::string text = textOr("ERRPortBusy") + " " + device;
            const serial::PortHolder holder = serial::lastOpenHolder();
            if (holder.pid > 0) {
                text += " (" + (holder.name.empty() ? std::string("?") : holder.name) + ", " +
                        textOr("PortProcessId") + " " + std::to_string(holder.pid) + ")";
            }
            return text;
        }
        case serial::OpenFailure::StaleLock: {
            const serial::StaleLockFile lock = serial::lastStaleLock();
            return textOr("ERRPortStaleLock") + " " + lock.path + " (" + textOr("PortLockRemovableBy") + " " +
                   lock.removableBy + "). " + textOr("PortDevice") + ": " + device;
        }
        case serial::OpenFailure::NotSerial:
            return textOr("ERRPortNotSerial") + " " + device;
        case serial::OpenFailure::Other:
            return textOr("ERRPortOpen") + " " + device;
        default:
            return {};
    }
}

int failureWeight(serial::OpenFailure failure) {
    switch (failure) {
        case serial::OpenFailure::PermissionDenied:
            return 3;
        case serial::OpenFailure::Busy:
        case serial::OpenFailure::StaleLock:
            return 2;
        case serial::OpenFailure::NotSerial:
        case serial::OpenFailure::Other:
            return 1;
        default:
            return 0;
    }
}

void noteOpenFailure(int port) {
    // Opened, but the logger line is off: the adapter is there, the logger is not on it.
    if (serial::lastOpenFailure() == serial::OpenFailure::None) {
        linkState.searchNoLine.push_back(comName(port) + " " + serial::portDevicePath(port));
    }
    if (failureWeight(serial::lastOpenFailure()) > failureWeight(linkState.searchFailure)) {
        linkState.searchFailure = serial::lastOpenFailure();
    }
    const std::string text = openFailureText(serial::portDevicePath(port));
    if (text.empty()) return;
    if (linkState.searchProblems.find(text) == std::string::npos) {
        linkState.searchProblems += "\n\n" + text;
    }
    linkState.searchDetails += serial::lastOpenError() + "\n";
}

// Why no logger was found: no port at all, ports with nothing on their line, ports where nothing
// answered; what stopped the others follows in the warning.
std::string noLoggerText() {
    const bool nothingTried =
        linkState.searchNoLine.empty() && linkState.searchSilent.empty() && linkState.searchProblems.empty();
    if (nothingTried) return uiText("ERROR1") + "\n\n" + textOr("ERRNoSerialPort");
    std::string text = uiText("ERROR1");
    const auto list = [&text](const char* key, const std::vector<std::string>& ports) {
        if (ports.empty()) return;
        text += "\n\n" + textOr(key);
        for (const std::string& port : ports) text += "\n" + port;
    };
    list("ERRPortsNoLine", linkState.searchNoLine);
    list("ERRPortsSilent", linkState.searchSilent);
    return text;
}

// The port warning: what happened, what stopped each port, and the system's words as details.
void showPortWarning(const std::string& lead) {
    std::string message = lead + linkState.searchProblems;
    ui::MessagePopup(uiText("WARN1"), message, linkState.searchDetails);
    linkState.searchProblems.clear();
    linkState.searchDetails.clear();
}

// Tries the next port of the search; a port that opens is held until it answers or its time is up.
void searchNext() {
    while (morePortsToTry()) {
        const int port = linkState.searchQueue.front();
        linkState.searchQueue.erase(linkState.searchQueue.begin());
        linkState.comPort = port;
        if (openLoggerPort(port, linkState.baudRate, linkState.parity, linkState.dataBits,
                           linkState.stopBits)) {
            linkState.probing = true;
            linkState.probeTicks = 0;
            return;
        }
        noteOpenFailure(port);
    }
    // No logger: the transmitter drops every write until a later search or the dialog succeeds.
    linkState.comPort = 0;
    linkState.probing = false;
    showPortWarning(noLoggerText());
}

void startSearch(int firstPort) {
    resetSearch();
    if (firstPort >= 1) linkState.searchQueue.push_back(firstPort);
    queueListedPorts(firstPort);
    searchNext();
}

// The lost device is back when a port shows its by-id name again (wherever the adapter reappears,
// and whatever now sits on its old path), else, for a device without one, when its path exists.
// Returns the port number to reopen it on, the one it had when it still fits; 0 while it is away.
int returnedPort() {
    int found = 0;
    for (const serial::PortListing& p : serial::listPorts()) {
        const bool same =
            !linkState.deviceById.empty() ? p.byId == linkState.deviceById : p.device == linkState.devicePath;
        if (!p.present || !same) continue;
        if (p.number == linkState.comPort) return p.number;
        if (found == 0) found = p.number;
    }
    return found;
}

}  // namespace

void applyPortChoice(const PortChoice& c) {
    linkState.dataBits = c.dataBits;
    linkState.parity = c.parity;
    linkState.stopBits = c.stopBits;
    if (c.port != linkState.comPort || c.baudRate != linkState.baudRate) {
        bool samePort = c.port == linkState.comPort;
        // Reopening the port in use would drop it even if the new settings fail, so only a
        // different number is tried while the old one stays open.
        if (serial::OpenComConfig(c.port, "", c.baudRate, linkState.parity, linkState.dataBits,
                                  linkState.stopBits, queueSize, queueSize) < 0) {
            linkState.searchProblems.clear();
            linkState.searchDetails.clear();
            noteOpenFailure(c.port);
            std::string lead = openFailureText(serial::portDevicePath(c.port));
            if (lead.empty()) {
                lead = textOr("ERRPortAbsent") + " " + serial::portDevicePath(c.port);
            }
            linkState.searchProblems.clear();
            showPortWarning(lead);
            if (samePort) {
                // The old settings still work: put the port back as it was.
                openLoggerPort(linkState.comPort, linkState.baudRate, linkState.parity, linkState.dataBits,
                               linkState.stopBits);
            }
        } else {
            if (!samePort && linkState.comPort >= 1) serial::CloseCom(linkState.comPort);
            linkState.comPort = c.port;
            linkState.baudRate = c.baudRate;
            if (loggerPresent(c.port)) {
                attachLineReceiver(c.port);
                linkState.searchQueue.clear();
                linkState.searchListOwed = 0;
                linkState.probing = false;
                showLoggerAttached(false);
                char text[32];
                std::snprintf(text, sizeof text, "COM%d ", c.port);
                sendUserMessage(text + uiText("MSG15"));
                app.linkStatus &= static_cast<uint8_t>(~(LINK_IDENTIFIED | LINK_STATUS_READ));
                showIdentifier("ID1=");
                linkState.portOpen = true;
            } else {
                comPortSearch();
            }
        }
    }
}

std::string portOpenFailureText(const std::string& device) {
    return openFailureText(device);
}

bool openLoggerPort(int port, int baudRate, int parity, int dataBits, int stopBits) {
    if (serial::OpenComConfig(port, "", baudRate, parity, dataBits, stopBits, queueSize, queueSize) < 0) {
        return false;
    }
    if (!loggerPresent(port)) {
        // Not the logger: free the device for whoever else may want it.
        serial::CloseCom(port);
        return false;
    }
    attachLineReceiver(port);
    linkState.portOpen = true;
    return true;
}

std::string portListText(const serial::PortListing& port) {
    std::string text = comName(port.number) + "  " + port.device;
    if (!port.present) return text + "  (" + textOr("PortAbsent") + ")";
    const std::string& name = !port.description.empty() ? port.description : port.byId;
    if (!name.empty()) text += "  " + name;
    return text;
}

std::string portDetailText(const serial::PortListing& port) {
    std::string text = textOr("PortDevice") + ": " + port.device;
    if (!port.present) return text + " (" + textOr("PortAbsent") + ")";
    auto add = [&text](const char* key, const std::string& value) {
        if (!value.empty()) text += "\n" + textOr(key) + ": " + value;
    };
    add("PortDescription", port.description);
    add("PortMaker", port.maker);
    add("PortSerialNumber", port.serialNumber);
    add("PortById", port.byId);
    return text;
}

void showLoggerAttached(bool attached) {
    if (!attached) {
        showIdentifier("ID1=");
        showStatusText(textOr("MSGNoLogger"));
    }
    // An empty chart says what to do next: with a logger there, there is nothing to connect.
    if (app.monitorPanel > 0) {
        ui::SetChartIdleText(app.monitorPanel, layout::MONITOR_CHART,
                             textOr(attached ? "MSGIdleChartAttached" : "MSGIdleChart"));
    }
    for (int control : {layout::MONITOR_ID_DISPLAY, layout::MONITOR_STATUS_DISPLAY,
                        layout::MONITOR_DATE_DISPLAY, layout::MONITOR_TIME_DISPLAY}) {
        ui::SetCtrlAttribute(app.monitorPanel, control, ui::Attr::Dimmed, attached ? 0 : 1);
    }
}

bool linkWatch() {
    if (app.linkStatus & LINK_IDENTIFIED) {
        linkState.probing = false;
        return false;
    }
    if (linkState.probing && linkState.portOpen && ++linkState.probeTicks > probeTickLimit) {
        // Opens and shows DSR but is silent: not a logger. Free it and go on.
        serial::CloseCom(linkState.comPort);
        linkState.searchSilent.push_back(comName(linkState.comPort) + " " +
                                         serial::portDevicePath(linkState.comPort));
        linkState.portOpen = false;
        linkState.probing = false;
        if (morePortsToTry()) {
            sendUserMessage(comName(linkState.comPort) + " " + textOr("MSGNoAnswer"));
        }
        searchNext();
        return true;
    }
    if (!linkState.portOpen && linkState.awaitingReturn) {
        const int port = returnedPort();
        if (port == 0) return false;
        setSearchDefaults();
        if (!openLoggerPort(port, linkState.baudRate, linkState.parity, linkState.dataBits,
                            linkState.stopBits)) {
            return false;  // not ready yet: the next tick tries again
        }
        linkState.comPort = port;
        linkState.probing = false;
        sendUserMessage(comName(port) + " " + textOr("MSGReconnected"));
        return true;
    }
    return false;
}

// The [Ports] section of local.ini names devices for port numbers (COM1=/dev/ttyUSB0 ...); the
// user's own local.ini, read after it, wins. A number that the command line already set keeps that
// device.
void applyPortOverrides() {
    std::string devices[serial::maxPorts + 1];
    bool ignoreDsr = false;
    for (const std::string* path : {&local.localIniPath, &local.userIniPath}) {
        ini::IniFile file;
        if (path->empty() || !file.readFromFile(*path)) continue;
        for (int port = 1; port <= serial::maxPorts; ++port) {
            const std::string* device = file.rawValue("Ports", "COM" + std::to_string(port));
            if (device && !device->empty()) devices[port] = *device;
        }
        if (const std::string* value = file.rawValue("Ports", "IgnoreDSR")) {
            ignoreDsr = *value == "1" || ui::CompareStringsIgnoreCase(*value, "yes") ||
                        ui::CompareStringsIgnoreCase(*value, "true");
        }
    }
    for (int port = 1; port <= serial::maxPorts; ++port) {
        if (!devices[port].empty() && serial::portDevicePath(port) == serial::defaultDevicePath(port)) {
            serial::setPortDevice(port, devices[port]);
        }
    }
    if (ignoreDsr) serial::setIgnoreDsr(true);
}

void comPortInit(bool recall) {
    applyPortOverrides();
    setSearchDefaults();
    showLoggerAttached(false);
    // The saved choice comes straight from the file, without building the dialog; what is not
    // saved keeps the dialog's defaults, as a fresh dialog would show them.
    PortChoice c;
    if (recall) {
        const std::string file = panelStateFile();
        ui::GetSavedCtrlVal(file, 1, layout::PANEL_PORT, layout::PORT_NUMBER, &c.port);
        ui::GetSavedCtrlVal(file, 1, layout::PANEL_PORT, layout::PORT_BAUD_RATE, &c.baudRate);
        ui::GetSavedCtrlVal(file, 1, layout::PANEL_PORT, layout::PORT_DATA_BITS, &c.dataBits);
        ui::GetSavedCtrlVal(file, 1, layout::PANEL_PORT, layout::PORT_PARITY, &c.parity);
        ui::GetSavedCtrlVal(file, 1, layout::PANEL_PORT, layout::PORT_STOP_BITS, &c.stopBits);
    }
    // Without windows and nothing to recall there is no dialog whose port comes first.
    const int firstPort = recall || ui::RunTimeReady() ? c.port : 0;
    linkState.baudRate = c.baudRate;
    linkState.dataBits = c.dataBits;
    linkState.parity = c.parity;
    linkState.stopBits = c.stopBits;
    // The saved port comes first with its saved settings; the others follow with the defaults
    // only if it does not answer.
    resetSearch();
    if (firstPort >= 1) {
        linkState.comPort = firstPort;
        if (openLoggerPort(firstPort, linkState.baudRate, linkState.parity, linkState.dataBits,
                           linkState.stopBits)) {
            linkState.searchListOwed = firstPort;
            linkState.probing = true;
            linkState.probeTicks = 0;
            return;
        }
        noteOpenFailure(firstPort);
    }
    setSearchDefaults();
    queueListedPorts(firstPort);
    searchNext();
}

void comPortOnly(int port) {
    applyPortOverrides();
    setSearchDefaults();
    showLoggerAttached(false);
    resetSearch();
    linkState.searchQueue.push_back(port);
    searchNext();
}

void comPortSearch() {
    setSearchDefaults();
    showLoggerAttached(false);
    // A lost device stays watched: if this search finds nothing, its return still reconnects.
    startSearch(0);
}

int tTitle1CallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2) {
    (void)panel;
    (void)control;
    (void)callbackData;
    (void)eventData1;
    (void)eventData2;
    if (event != ui::EVENT_LEFT_CLICK && event != ui::EVENT_COMMIT) return 0;
    app.linkStatus &= static_cast<uint8_t>(~(LINK_IDENTIFIED | LINK_STATUS_READ));
    showIdentifier("ID1=");
    showStatusText("");
    if (!linkState.portOpen) {
        comPortSearch();
    } else {
        // Identification starts again: the port in use gets its two ticks like any other.
        linkState.probing =
            linkState.probing || linkState.searchListOwed >= 1 || !linkState.searchQueue.empty();
        linkState.probeTicks = 0;
    }
    return 0;
}
