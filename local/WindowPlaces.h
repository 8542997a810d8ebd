#pragma once
// The places of the program's windows, kept per user in windows.ini in the user's settings folder
// (beside local.ini, which stays the user's own to edit), so that the next start opens them where
// they were left.

#include <string>

// The file: <user settings folder>/windows.ini.
std::string windowPlacesPath();
// Puts `panel`'s window where it was last left under `name` ("Monitor", "Table"); nothing when the
// file holds no place for it or one that is no place.
void restoreWindowPlace(int panel, const std::string& name);
// Keeps where `panel`'s window is now under `name`; a window never shown keeps the place it had.
// False when the file cannot be written (nothing else depends on it).
bool keepWindowPlace(int panel, const std::string& name);
