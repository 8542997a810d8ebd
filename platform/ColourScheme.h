#pragma once
// Light or dark: the program follows the palette the desktop gives its Qt programs.
// MELTRIX_COLOR_SCHEME=dark (or light) chooses one where the desktop's choice does not reach Qt
// programs (and for screenshots of both).

namespace ui {

// Puts the chosen palette in place; called once the application object exists.
void ApplyColourScheme();
// True when the program's windows are dark: their background darker than their text.
bool DarkColourScheme();

}  // namespace ui
