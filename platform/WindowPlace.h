#pragma once
// Where a panel's window is on the screen, as a short text a settings file can hold, and putting
// a window back there on the screen as it is now.

#include <string>

namespace ui {

// "x,y,width,height" of the window's frame position and inner size, with ",maximized" after it
// when the window fills the screen (the numbers are then its size before that); empty while the
// window has never been shown.
std::string WindowPlaceText(int panel);
// Puts a window that is not shown yet where `text` says, clamped into the free area of the screen
// that holds the place (or the primary screen): a screen that got smaller or went away never
// leaves a window out of reach. False, with the window untouched, for a text that is no place.
bool RestoreWindowPlace(int panel, const std::string& text);

}  // namespace ui
