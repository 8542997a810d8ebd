#pragma once
// Saving a window as a PNG image (main menu item and the F1 key on the chart and the table).

// Asks for a file name and writes what the panel shows. 0 saved or cancelled, 1 not saved (the
// message line then names the path).
int pngSaveFile(int panel);
