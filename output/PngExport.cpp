// Saving a window as a PNG image: the file dialog, the text chunks and the writer's settings.

#include "output/PngExport.h"

#include <string>

#include "data/Store.h"
#include "link/Link.h"
#include "local/Local.h"
#include "output/ReadSavePng.h"
#include "platform/Ui.h"
#include "state/AppState.h"

int pngSaveFile(int panel) {
    std::string path;
    const int chosen =
        ui::FileSelectPopup(local.fileSavePath, "*.png", "Png files(*.png)", uiText("Menu12"), true, &path);
    if (chosen != ui::FILE_SELECT_EXISTING && chosen != ui::FILE_SELECT_NEW) {
        return 0;
    }
    Png_SetTextTitle(recordingHeld() ? store.recording.loggerId : linkState.loggerId, 0);
    Png_SetTextCreationTime(ui::DateStr(), 0);
    // The pixels are the screen's sRGB values: say so (gAMA 45455), or viewers that honour the
    // chunk show the image washed out.
    Png_SetParameters(1.0 / 2.2, 0, 96.0, 1, 0);
    const int result = Png_SavePanelControlToFile(panel, 0, path);
    if (result != 0) {
        // Without this the user would believe the image was saved.
        sendUserMessage(textOr("ERRPngSave") + " " + path);
    }
    return result;
}
