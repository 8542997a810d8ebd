// The serial settings dialog: the window over the link's port switching (link/Port.cpp), which
// the command-line tool and the search use without it.

#include "settings/PortDialog.h"

#include <string>
#include <vector>

#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/Serial.h"
#include "platform/Ui.h"
#include "state/AppState.h"

namespace {

// Must run while the panel still exists, since the values come straight from its controls.
PortChoice readPortPanel(int panel) {
    PortChoice c;
    ui::GetCtrlVal(panel, layout::PORT_NUMBER, &c.port);
    ui::GetCtrlVal(panel, layout::PORT_BAUD_RATE, &c.baudRate);
    ui::GetCtrlVal(panel, layout::PORT_DATA_BITS, &c.dataBits);
    ui::GetCtrlVal(panel, layout::PORT_PARITY, &c.parity);
    ui::GetCtrlVal(panel, layout::PORT_STOP_BITS, &c.stopBits);
    return c;
}

// The port list with what is known of each device, and the details of the chosen one.
void showPortList(int panel) {
    const std::vector<serial::PortListing> ports = serial::listPorts();
    for (const serial::PortListing& p : ports) {
        // Port numbers start at 1 and list positions at 0, so port 3 replaces the entry at
        // position 2.
        ui::ReplaceListItem(panel, layout::PORT_NUMBER, p.number - 1, portListText(p), p.number);
    }
    int port = 1;
    ui::GetCtrlVal(panel, layout::PORT_NUMBER, &port);
    // Guards the index below, which takes the entry at position port - 1 as the chosen port. A
    // number outside the list leaves the detail text as it was.
    if (port >= 1 && port <= static_cast<int>(ports.size())) {
        ui::SetCtrlVal(panel, layout::PORT_DEVICE_PATH, portDetailText(ports[static_cast<size_t>(port - 1)]));
    }
}

}  // namespace

int cSettingCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2) {
    (void)panel;
    (void)control;
    (void)callbackData;
    (void)eventData1;
    (void)eventData2;
    if (event != ui::EVENT_COMMIT) return 0;
    // There is at most one dialog: if it is still open it is shown again with what the user has
    // entered so far, not reloaded from the link's settings.
    if (ui::PanelExists(linkState.portPanel)) {
        ui::DisplayPanel(linkState.portPanel);
        return 0;
    }
    int dialog = ui::LoadPanel(app.monitorPanel, layout::PANEL_PORT);
    // On failure linkState.portPanel is left alone, so no invalid handle is remembered.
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
    localCommSetWindow(dialog);
    // Open on the settings in force, so that OK without changes switches nothing.
    if (linkState.comPort >= 1) ui::SetCtrlVal(dialog, layout::PORT_NUMBER, linkState.comPort);
    ui::SetCtrlVal(dialog, layout::PORT_BAUD_RATE, linkState.baudRate);
    ui::SetCtrlVal(dialog, layout::PORT_DATA_BITS, linkState.dataBits);
    ui::SetCtrlVal(dialog, layout::PORT_PARITY, linkState.parity);
    ui::SetCtrlVal(dialog, layout::PORT_STOP_BITS, linkState.stopBits);
    // Comes after the port number is set, because it reads that control back to choose whose
    // details to show.
    showPortList(dialog);
    ui::DisplayPanel(dialog);
    return 0;
}

// The order matters: the choice is read and the panel state saved while the panel exists, then it
// is discarded and its handle cleared.
int cOkCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2) {
    (void)control;
    (void)callbackData;
    (void)eventData1;
    (void)eventData2;
    if (event != ui::EVENT_COMMIT) return 0;
    applyPortChoice(readPortPanel(panel));
    ui::SavePanelState(panel, panelStateFile(), 1);
    ui::DiscardPanel(panel);
    // Zero marks the dialog as gone; the next opening tests this handle before it loads a new
    // panel.
    linkState.portPanel = 0;
    return 0;
}

// Unlike OK, this neither applies the choice nor saves the panel state. The Escape key takes this
// path too.
int cCancelCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2) {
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
        // The commit event is passed on purpose, since cCancelCallBack ignores every other event.
        return cCancelCallBack(panel, layout::PORT_CANCEL, ui::EVENT_COMMIT, nullptr, 0, 0);
    }
    // Closing the window lies between OK and Cancel: the panel state is saved, but the port choice
    // is not applied.
    if (event != ui::EVENT_CLOSE) return 0;
    ui::SavePanelState(panel, panelStateFile(), 1);
    // Discarded rather than hidden: the next opening builds a fresh dialog anyway.
    ui::DiscardPanel(panel);
    linkState.portPanel = 0;
    return 0;
}

namespace {
// Shared by the five setting controls. A new port number refreshes the list texts and the details;
// the other controls need no action, since their values are read when OK is pressed. Nothing is
// switched on the link here.
int settingChanged(int panel, int control, int event) {
    if (event == ui::EVENT_VAL_CHANGED && control == layout::PORT_NUMBER) showPortList(panel);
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
