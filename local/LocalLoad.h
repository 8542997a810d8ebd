#pragma once
// Entry points of the localization module beyond local/Local.h: reading from a given path (the
// start-up functions find the path themselves).

#include <string>
#include <vector>

// Where local.ini is looked for, in order: next to the program, then the installed data folder.
std::vector<std::string> localIniCandidates();
// What localized() searches; tests point it at a file of their own to see start-up read it.
extern std::vector<std::string> (*localIniLocations)();
// localized() with a chosen file: sets local.localIniPath to path and reads it.
void localizedFrom(const std::string& path);
// The user's own local.ini (in the user settings folder); localized() reads it over the other.
std::string userLocalIniPath();
// Reads the [General] keys that a user's file holds over the settings in force and sets
// local.userIniPath; an unreadable file is named in an error pop-up.
void localizedOverFrom(const std::string& path);
// localMainWindow() with a chosen file: sets local.languageFilePath to path and loads it.
void localMainWindowFrom(const std::string& path, int panel, int menuBar);

// A command's caption with the ellipsis that says a dialog follows ("Open" -> "Open…"); a text
// that ends in dots already keeps them.
std::string withEllipsis(const std::string& text);
