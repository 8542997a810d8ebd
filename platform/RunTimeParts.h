#pragma once
// For platform files only: what the run time shares with the window half of the toolkit. The
// window program links that half (Ui.cpp and the windows beside it); a program without windows
// links NoWindows.cpp in its place, whose dialogs are never shown.

#include <string>
#include <vector>

#include "platform/Ui.h"

namespace ui::detail {

// The widget application is up (the window program, or the report's offscreen drawing).
bool windowsReady();
// A quit was asked for before or outside the loop it ends: no pop-up waits for an answer.
bool quitRequested();
// The arguments the run time was started with, kept for the application object.
void keepArguments(int argc, char** argv, int** keptArgc, char*** keptArgv);
// A control id, tab page or menu item that resolves to nothing (see SetWiringFaultHandler).
void wiringFault(const std::string& what);

// The dialogs themselves, once the request is recorded and no responder answered it; each
// returns what the pop-up of its name returns.
int showMessage(const std::string& title, const std::string& message, const std::string& details);
int showChoice(const std::string& title, const std::string& message, const std::vector<std::string>& buttons);
int showFileSelect(const PopupRequest& request, std::string* path);
int showForm(const std::string& title, const std::string& message,
             const std::vector<std::string>& fieldTitles, const std::vector<std::string>& choices,
             std::vector<FormRow>* rows);
int showPrompt(const std::string& title, const std::string& message, int maxLength, std::string* text);

}  // namespace ui::detail
