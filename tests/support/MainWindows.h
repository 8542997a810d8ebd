#pragma once
// Tests that need the program's windows: they are created once for the whole test program, as in
// the program itself, with the poll timer off (tests drive the ticks), and every module's state is
// reset before each test. Returns false when the windows cannot be created.
bool resetProgramWithMainWindows();
// Discards the logger settings and serial dialogs a test opened and hides the table window, so the
// next test starts without them.
void closeDialogWindows();
