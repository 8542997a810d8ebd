#pragma once
// The poll cycle and the start of a session with a logger, for the window program and the
// command-line tool alike.

// How the record buffer is obtained; tests replace it to see start-up without memory.
extern bool (*allocateRecordStore)();
// The settings record and the unit as the local settings say; the unit it starts with.
char setStartValues();
// The store laid out for the start-up device type, until a logger or a file says otherwise.
void layOutStartupStore();
// The hooks a program without windows needs as well (the poll, the archive, the audit trail);
// the window program's connectHooks fills these and the rest.
void connectCoreHooks();
// Start-up for a program without windows: local settings, language, start values and the record
// store, in the order lpInit has them; no port is opened. False without a record store.
bool lpInitWithoutWindows();
void linkInit();
int timeTickCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Runs the next tick at once when a request is pending and the poll timer runs; the timer starts
// its interval again from there, so ticks stay a full interval apart. pollSoon's hook.
void bringTickForward();
// The poll tick from the event loop instead of the panel timer, for a program without windows:
// a tick at once, then every intervalMs; pollSoon brings ticks forward as it does for the timer.
void startPollWithoutPanel(int intervalMs);
void stopPollWithoutPanel();
// A tick at once, the next a full interval later (without a panel timer only).
void pollNow();
void linkEventHandler(char request);  // 'n' identify, 's' status, 'k' highest pending request
