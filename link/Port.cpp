// Serial port set-up: start-up opening, the search of ports 1 to 16, the serial settings dialog,
// and the title click that restarts identification.

#include <string>

#include "app/Vrel.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/Ini.h"
#include "platform/Serial.h"
#include "platform/Ui.h"

namespace {

constexpr int queueSize = 1023;

// The device vanished (unplugged, hang-up): keep every record, say so once, and let a click on
// the title search again.
void onPortLost(int port, const std::string& reason) {
    if (port != linkState.comPort) return;
    linkState.portOpen = false;
    std::string text = textOr("ERRPortLost",
                              "Connection to the logger lost. Check the cable, then click the title "
                              "to search again.");
    if (!reason.empty()) text += " (" + reason + ")";
    sendWarnMessage(text);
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
}

bool loggerPresent(int port) {
    int status = serial::GetComLineStatus(port);
    return status >= 0 && (status & serial::LINE_STATUS_DSR) != 0;
}

// The port warning, naming the cause when the system refused access to a device.
void showPortWarning(bool permissionDenied, const std::string& deniedDevice) {
    std::string message = uiText("ERROR1");
    if (permissionDenied) {
        std::string cause = textOr("ERRPortPermission",
                                   "Permission denied. Add your user to the dialout group "
                                   "(sudo usermod -aG dialout $USER) and log in again. Device:");
        message += (message.empty() ? "" : "\n\n") + cause + " " + deniedDevice;
    }
    ui::MessagePopup(uiText("WARN1"), message);
}

struct PortChoice {
    int port = 1, baudRate = 38400, dataBits = 8, parity = 0, stopBits = 1;
};

PortChoice readPortPanel(int panel) {
    PortChoice c;
    ui::GetCtrlVal(panel, layout::PORT_NUMBER, &c.port);
    ui::GetCtrlVal(panel, layout::PORT_BAUD_RATE, &c.baudRate);
    ui::GetCtrlVal(panel, layout::PORT_DATA_BITS, &c.dataBits);
    ui::GetCtrlVal(panel, layout::PORT_PARITY, &c.parity);
    ui::GetCtrlVal(panel, layout::PORT_STOP_BITS, &c.stopBits);
    return c;
}

void showDevicePath(int panel) {
    int port = 1;
    ui::GetCtrlVal(panel, layout::PORT_NUMBER, &port);
    ui::SetCtrlVal(panel, layout::PORT_DEVICE_PATH, serial::portDevicePath(port));
}

}  // namespace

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
    int panel = ui::LoadPanel(0, layout::PANEL_PORT);
    if (panel > 0) {
        if (recall) ui::RecallPanelState(panel, panelStateFile(), 1);
        PortChoice c = readPortPanel(panel);
        linkState.comPort = c.port;
        linkState.baudRate = c.baudRate;
        linkState.dataBits = c.dataBits;
        linkState.parity = c.parity;
        linkState.stopBits = c.stopBits;
        openLoggerPort(c.port, c.baudRate, c.parity, c.dataBits, c.stopBits);
    }
    if (!linkState.portOpen) comPortSearch();
    if (panel > 0) ui::DiscardPanel(panel);
}

void comPortSearch() {
    setSearchDefaults();
    bool permissionDenied = false;
    std::string deniedDevice;
    for (int port = 1; port <= serial::maxPorts; ++port) {
        linkState.comPort = port;
        if (openLoggerPort(port, linkState.baudRate, linkState.parity, linkState.dataBits,
                           linkState.stopBits)) {
            return;
        }
        if (serial::lastOpenFailure() == serial::OpenFailure::PermissionDenied && !permissionDenied) {
            permissionDenied = true;
            deniedDevice = serial::portDevicePath(port);
        }
    }
    // No valid port: the transmitter drops every write until a later search or the dialog succeeds.
    linkState.comPort = 0;
    showPortWarning(permissionDenied, deniedDevice);
}

int cSettingCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2) {
    (void)panel;
    (void)control;
    (void)callbackData;
    (void)eventData1;
    (void)eventData2;
    if (event != ui::EVENT_COMMIT) return 0;
    if (ui::PanelExists(linkState.portPanel)) {
        ui::DisplayPanel(linkState.portPanel);
        return 0;
    }
    int dialog = ui::LoadPanel(app.monitorPanel, layout::PANEL_PORT);
    if (dialog <= 0) return -1;
    linkState.portPanel = dialog;
    ui::InstallPanelCallback(dialog, &pSettingCallBack, nullptr);
    ui::InstallCtrlCallback(dialog, layout::PORT_OK, &cOkCallBack, nullptr);
    ui::InstallCtrlCallback(dialog, layout::PORT_CANCEL, &cCancelCallBack, nullptr);
    ui::InstallCtrlCallback(dialog, layout::PORT_NUMBER, &sPortNoCallBack, nullptr);
    ui::InstallCtrlCallback(dialog, layout::PORT_BAUD_RATE, &sBaudRateCallBack, nullptr);
    ui::InstallCtrlCallback(dialog, layout::PORT_DATA_BITS, &sDataBitsCallBack, nullptr);
    ui::InstallCtrlCallback(dialog, layout::PORT_PARITY, &sParityCallBack, nullptr);
    ui::InstallCtrlCallback(dialog, layout::PORT_STOP_BITS, &sStopBitsCallBack, nullptr);
    localCommSetWindow();
    // Open on the settings in force, so that OK without changes switches nothing.
    if (linkState.comPort >= 1) ui::SetCtrlVal(dialog, layout::PORT_NUMBER, linkState.comPort);
    ui::SetCtrlVal(dialog, layout::PORT_BAUD_RATE, linkState.baudRate);
    ui::SetCtrlVal(dialog, layout::PORT_DATA_BITS, linkState.dataBits);
    ui::SetCtrlVal(dialog, layout::PORT_PARITY, linkState.parity);
    ui::SetCtrlVal(dialog, layout::PORT_STOP_BITS, linkState.stopBits);
    showDevicePath(dialog);
    ui::DisplayPanel(dialog);
    return 0;
}

int cOkCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2) {
    (void)control;
    (void)callbackData;
    (void)eventData1;
    (void)eventData2;
    if (event != ui::EVENT_COMMIT) return 0;
    PortChoice c = readPortPanel(panel);
    linkState.dataBits = c.dataBits;
    linkState.parity = c.parity;
    linkState.stopBits = c.stopBits;
    if (c.port != linkState.comPort || c.baudRate != linkState.baudRate) {
        bool samePort = c.port == linkState.comPort;
        // Reopening the port in use would drop it even if the new settings fail, so only a
        // different number is tried while the old one stays open.
        if (serial::OpenComConfig(c.port, "", c.baudRate, linkState.parity, linkState.dataBits,
                                  linkState.stopBits, queueSize, queueSize) < 0) {
            showPortWarning(serial::lastOpenFailure() == serial::OpenFailure::PermissionDenied,
                            serial::portDevicePath(c.port));
            if (samePort) {
                // The old settings still work: put the port back as it was.
                openLoggerPort(linkState.comPort, linkState.baudRate, linkState.parity,
                               linkState.dataBits, linkState.stopBits);
            }
        } else {
            if (!samePort && linkState.comPort >= 1) serial::CloseCom(linkState.comPort);
            linkState.comPort = c.port;
            linkState.baudRate = c.baudRate;
            if (loggerPresent(c.port)) {
                attachLineReceiver(c.port);
                char text[32];
                std::snprintf(text, sizeof text, "COM%d ", c.port);
                sendUserMessage(text + uiText("MSG15"));
                app.linkStatus &= static_cast<uint8_t>(~(LINK_IDENTIFIED | LINK_STATUS_READ));
                ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_ID_DISPLAY, "ID1=");
                linkState.portOpen = true;
            } else {
                comPortSearch();
            }
        }
    }
    ui::SavePanelState(panel, panelStateFile(), 1);
    ui::DiscardPanel(panel);
    linkState.portPanel = 0;
    return 0;
}

int cCancelCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2) {
    (void)control;
    (void)callbackData;
    (void)eventData1;
    (void)eventData2;
    if (event != ui::EVENT_COMMIT) return 0;
    ui::DiscardPanel(panel);
    linkState.portPanel = 0;
    return 0;
}

int pSettingCallBack(int panel, int event, void* callbackData, int eventData1, int eventData2) {
    (void)callbackData;
    (void)eventData2;
    // Escape is Cancel: the dialog goes, nothing is saved or switched.
    if (event == ui::EVENT_KEYPRESS && eventData1 == ui::KEY_ESCAPE) {
        return cCancelCallBack(panel, layout::PORT_CANCEL, ui::EVENT_COMMIT, nullptr, 0, 0);
    }
    if (event != ui::EVENT_CLOSE) return 0;
    ui::SavePanelState(panel, panelStateFile(), 1);
    // Discarded rather than hidden: the next opening builds a fresh dialog anyway.
    ui::DiscardPanel(panel);
    linkState.portPanel = 0;
    return 0;
}

int tTitle1CallBack(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2) {
    (void)panel;
    (void)control;
    (void)callbackData;
    (void)eventData1;
    (void)eventData2;
    if (event != ui::EVENT_LEFT_CLICK && event != ui::EVENT_COMMIT) return 0;
    app.linkStatus &= static_cast<uint8_t>(~(LINK_IDENTIFIED | LINK_STATUS_READ));
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_ID_DISPLAY, "ID1=");
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_STATUS_DISPLAY, "");
    if (!linkState.portOpen) comPortSearch();
    return 0;
}

namespace {
int settingChanged(int panel, int control, int event) {
    if (event == ui::EVENT_VAL_CHANGED && control == layout::PORT_NUMBER) showDevicePath(panel);
    return 0;
}
}  // namespace

int sPortNoCallBack(int panel, int control, int event, void*, int, int) {
    return settingChanged(panel, control, event);
}
int sBaudRateCallBack(int panel, int control, int event, void*, int, int) {
    return settingChanged(panel, control, event);
}
int sDataBitsCallBack(int panel, int control, int event, void*, int, int) {
    return settingChanged(panel, control, event);
}
int sParityCallBack(int panel, int control, int event, void*, int, int) {
    return settingChanged(panel, control, event);
}
int sStopBitsCallBack(int panel, int control, int event, void*, int, int) {
    return settingChanged(panel, control, event);
}
