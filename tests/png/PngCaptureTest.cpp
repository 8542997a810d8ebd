// Capturing panels and controls, the refusals of the writer, and the export command as the menu
// and the F1 key run it.

#include <gtest/gtest.h>
#include <png.h>

#include <QPalette>
#include <QRegion>
#include <QWidget>

#include "PngReadBack.h"
#include "PngTestSupport.h"
#include "app/Vrel.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "output/PngExport.h"
#include "output/ReadSavePng.h"
#include "platform/Bitmap.h"
#include "platform/QtAccess.h"
#include "platform/Ui.h"
#include "tests/support/WiringFaults.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Captures panels and controls as bitmaps, saves them as PNG files and reads those back to compare
// size, colours and chunks. The first fixture loads a panel with a patch of known colour and
// answers every pop-up with whatever the test stored beforehand. The second adds the main window,
// fixed texts and a fixed clock for the export command. Refusals are judged by three things
// together: the return code, the logged pop-ups and a folder that stays empty.
const char* const kLowDepthMessage =
    "SaveAsPng can handle only 16/24 or 32 bits colors.\n"
    "Change you color setting with [Control Panel][Display][Settings][Colors]\n"
    "Sorry...";
// The whole text is compared, so a change of wording in the writer has to be made here too.
const char* const kMaskMessage = "SaveAsPng can handle only unmasked 24-bits bitmaps.\nSorry...";

// A test stores its reply in answer before it runs a command, since the responder reads that
// member only when a pop-up is raised.
class PngCaptureTest : public PngFolderTest {
  protected:
    void SetUp() override {
        PngFolderTest::SetUp();
        resetPngWriter();
        ui::resetBitmapState();
        ui::ClearPopupLog();
        // The lambda captures this, which is why TearDown removes it before the fixture goes away.
        ui::SetPopupResponder([this](const ui::PopupRequest&) { return answer; });
        panel = ui::LoadPanel(0, layout::PANEL_TABLE);
        ASSERT_GT(panel, 0);
        // A patch of known colour in the top left corner, above everything else.
        QWidget* patch = new QWidget(ui::qt::panelWidget(panel));
        QPalette palette = patch->palette();
        palette.setColor(QPalette::Window, QColor(10, 20, 200));
        patch->setPalette(palette);
        // A plain child widget does not paint its own background by default, and without this the
        // patch would show the panel's colour.
        patch->setAutoFillBackground(true);
        // Eight pixels each way leave room around pixel (3, 3), the one the tests sample.
        patch->setGeometry(0, 0, 8, 8);
        patch->raise();
        patch->show();
    }
    void TearDown() override {
        ui::DiscardPanel(panel);
        ui::ProcessSystemEvents();
        ui::SetPopupResponder({});
        PngFolderTest::TearDown();
    }
    // Leaves out file dialogs, which are logged as well, so that an empty result means the user
    // was told nothing.
    std::vector<ui::PopupRequest> messagePopups() const {
        std::vector<ui::PopupRequest> found;
        for (const ui::PopupRequest& request : ui::PopupLog()) {
            if (request.kind == ui::PopupRequest::Kind::Message) {
                found.push_back(request);
            }
        }
        return found;
    }

    int panel = 0;
    ui::PopupAnswer answer;
};

TEST_F(PngCaptureTest, PanelCaptureIsTheWholePanelAsBlueGreenRedFF) {
    const QWidget* widget = ui::qt::panelWidget(panel);
    int bitmap = 0;
    ASSERT_EQ(ui::GetPanelDisplayBitmap(panel, &bitmap), 0);
    int bytesPerRow = 0;
    int depth = 0;
    int width = 0;
    int height = 0;
    // The colour table and the mask start with one byte in them, so finding them empty proves that
    // the call cleared them.
    Bytes colourTable{1};
    Bytes bits;
    Bytes mask{1};
    ASSERT_EQ(ui::GetBitmapData(bitmap, &bytesPerRow, &depth, &width, &height, &colourTable, &bits, &mask),
              0);
    EXPECT_EQ(depth, 32);
    EXPECT_EQ(width, widget->width());
    EXPECT_EQ(height, widget->height());
    // Four bytes per pixel with no padding at the end of a row.
    EXPECT_EQ(bytesPerRow, width * 4);
    EXPECT_EQ(bits.size(), static_cast<size_t>(bytesPerRow) * height);
    EXPECT_TRUE(colourTable.empty());
    EXPECT_TRUE(mask.empty());
    // Byte offset of pixel (3, 3): three full rows, then three pixels of four bytes. With a row of
    // 2000 bytes that is 6012. The patch colour (10, 20, 200) must appear there with blue first.
    const size_t insidePatch = 3 * static_cast<size_t>(bytesPerRow) + 3 * 4;
    EXPECT_EQ(Bytes(bits.begin() + insidePatch, bits.begin() + insidePatch + 4), (Bytes{200, 20, 10, 0xFF}));
    EXPECT_EQ(ui::DiscardBitmap(bitmap), 0);
    // A handle is good for one discard, and the second must report an error.
    EXPECT_LT(ui::DiscardBitmap(bitmap), 0);
    // Declared only now, so the count covers just the call with the unknown panel handle.
    ExpectWiringFaults faults;
    EXPECT_LT(ui::GetPanelDisplayBitmap(panel + 1000, &bitmap), 0);
    EXPECT_EQ(faults.count, 1);
}

TEST_F(PngCaptureTest, ControlCaptureHasTheControlsOwnSizeAndItsShapeMask) {
    QWidget* button = ui::qt::widgetOf(panel, layout::TABLE_CLOSE);
    ASSERT_NE(button, nullptr);
    int bitmap = 0;
    ASSERT_EQ(ui::GetCtrlDisplayBitmap(panel, layout::TABLE_CLOSE, &bitmap), 0);
    int width = 0;
    int height = 0;
    Bytes mask;
    // Outputs that are not wanted may be passed as null.
    ASSERT_EQ(ui::GetBitmapData(bitmap, nullptr, nullptr, &width, &height, nullptr, nullptr, &mask), 0);
    EXPECT_EQ(width, button->width());
    EXPECT_EQ(height, button->height());
    EXPECT_TRUE(mask.empty());

    // Only the top left 4 by 2 pixels stay visible, which gives a mask pattern that can be worked
    // out by hand.
    button->setMask(QRegion(0, 0, 4, 2));
    ASSERT_EQ(ui::GetCtrlDisplayBitmap(panel, layout::TABLE_CLOSE, &bitmap), 0);
    ASSERT_EQ(ui::GetBitmapData(bitmap, nullptr, nullptr, &width, &height, nullptr, nullptr, &mask), 0);
    // The mask has one bit per pixel and each row is rounded up to whole bytes: a width of 75
    // gives 82 / 8 = 10.
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    ASSERT_EQ(mask.size(), rowBytes * height);
    // The leftmost pixel is the highest bit, so four visible pixels give 0xF0. Rows 0 and 1 have
    // them, row 2 has none.
    EXPECT_EQ(mask[0], 0xF0);
    EXPECT_EQ(mask[rowBytes], 0xF0);
    EXPECT_EQ(mask[2 * rowBytes], 0x00);
}

TEST_F(PngCaptureTest, SavedPanelIsAnRgbImageOfThePanel) {
    const QWidget* widget = ui::qt::panelWidget(panel);
    const std::string path = pathOf("panel.png");
    // Control 0 stands for the whole panel.
    ASSERT_EQ(Png_SavePanelControlToFile(panel, 0, path), 0);
    // The bitmap made for the capture must be gone again once the file is written.
    EXPECT_TRUE(ui::bitmapState.bitmaps.empty());
    EXPECT_TRUE(messagePopups().empty());
    const PngReadBack png = readPngFile(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.width, static_cast<uint32_t>(widget->width()));
    EXPECT_EQ(png.height, static_cast<uint32_t>(widget->height()));
    // Pixel 3 of row 3 starts at byte 9, as the file has three bytes per pixel. The order is now
    // red, green, blue, the reverse of the captured bitmap.
    EXPECT_EQ(Bytes(png.rows[3].begin() + 9, png.rows[3].begin() + 12), (Bytes{10, 20, 200}));
}

TEST_F(PngCaptureTest, CaptureFailureSavesNothingAndSaysNothing) {
    ExpectWiringFaults faults;
    // A handle no panel has is a wiring fault too, and still writes nothing.
    EXPECT_EQ(Png_SavePanelControlToFile(panel + 1000, 0, pathOf("none.png")), 1);
    EXPECT_GT(faults.count, 0);
    // An identifier beyond the panel's last control, so this time the panel is found but the
    // control is not.
    EXPECT_EQ(Png_SavePanelControlToFile(panel, layout::TABLE_CTRL_END + 5, pathOf("none.png")), 1);
    EXPECT_GT(faults.count, 0);
    EXPECT_TRUE(messagePopups().empty());
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(PngCaptureTest, MaskedControlIsRefusedWithAPopup) {
    // The mask on the widget travels with the capture, and the writer refuses the bitmap because
    // of it.
    ui::qt::widgetOf(panel, layout::TABLE_CLOSE)->setMask(QRegion(0, 0, 4, 4));
    EXPECT_EQ(Png_SavePanelControlToFile(panel, layout::TABLE_CLOSE, pathOf("masked.png")), 1);
    const auto popups = messagePopups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "PNG Error");
    EXPECT_EQ(popups[0].message, kMaskMessage);
    EXPECT_TRUE(folderEntries().empty());
    // A refusal has to release the captured bitmap just as a successful save does.
    EXPECT_TRUE(ui::bitmapState.bitmaps.empty());
}

TEST_F(PngCaptureTest, PaletteAndLowDepthBitmapsAreRefusedWithAPopup) {
    struct Case {
        const char* name;
        int depth;
        Bytes colourTable;
        Bytes mask;
        const char* message;
    };
    // A palette is refused at any depth tried here: 24 bits alone would pass, but with 768 palette
    // bytes (256 entries of three) it gets the low depth message. A mask has a message of its own.
    const Case cases[] = {
        {"8 bits", 8, {}, {}, kLowDepthMessage},
        {"8 bits with palette", 8, Bytes(768, 0), {}, kLowDepthMessage},
        {"1 bit", 1, {}, {}, kLowDepthMessage},
        {"24 bits with palette", 24, Bytes(768, 0), {}, kLowDepthMessage},
        {"32 bits masked", 32, {}, Bytes(2, 0xFF), kMaskMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects exactly one message, so those of the case before must not be counted.
        ui::ClearPopupLog();
        int bitmap = 0;
        // Every case uses the same 4 by 2 geometry. Rows of 16 bytes need 32 bytes of pixels, and
        // a mask row fits in one byte, hence the two mask bytes.
        ASSERT_EQ(ui::NewBitmap(16, c.depth, 4, 2, c.colourTable, Bytes(32, 0x40), c.mask, &bitmap), 0);
        EXPECT_EQ(Png_SaveDisplayBitmapToFile(bitmap, pathOf("refused.png")), 1);
        const auto popups = messagePopups();
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].title, "PNG Error");
        EXPECT_EQ(popups[0].message, c.message);
        EXPECT_TRUE(folderEntries().empty());
    }
}

class PngExportTest : public PngCaptureTest {
  protected:
    void SetUp() override {
        PngCaptureTest::SetUp();
        // The resets come before the panel is entered in app, as they would otherwise wipe it.
        resetAppState();
        resetLinkState();
        monitor = ui::LoadPanel(0, layout::PANEL_MONITOR);
        ASSERT_GT(monitor, 0);
        app.monitorPanel = monitor;
        local.fileSavePath = "/srv/images";
        setUiText("Menu12", "Save file");
        setUiText("ERRPngSave", "Image not saved:");
        // A date whose day and month differ, so that swapping them in the CreationTime text would
        // show.
        ui::SetClockOverride([] { return ui::LocalDateTime{2026, 3, 7, 9, 30, 0}; });
    }
    void TearDown() override {
        ui::SetClockOverride({});
        ui::DiscardPanel(monitor);
        resetAppState();
        resetLinkState();
        // Puts the settings back to their defaults, so the folder set above does not reach later
        // tests.
        local = LocalSettings{};
        PngCaptureTest::TearDown();
    }
    int monitor = 0;
};

TEST_F(PngExportTest, AsksForAPngPathAndWritesTheWindowWithTitleAndDate) {
    linkState.loggerId = "LOG-42";
    const std::string path = pathOf("window.png");
    answer = {ui::FILE_SELECT_NEW, path};
    EXPECT_EQ(pngSaveFile(monitor), 0);

    ASSERT_FALSE(ui::PopupLog().empty());
    // The file dialog must be the first thing the command raises.
    const ui::PopupRequest& dialog = ui::PopupLog().front();
    EXPECT_EQ(dialog.kind, ui::PopupRequest::Kind::FileSelect);
    EXPECT_EQ(dialog.defaultDirectory, "/srv/images");
    EXPECT_EQ(dialog.pattern, "*.png");
    EXPECT_EQ(dialog.typeList, "Png files(*.png)");
    EXPECT_EQ(dialog.title, "Save file");
    EXPECT_TRUE(dialog.saveDialog);

    const PngReadBack png = readPngFile(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, static_cast<uint32_t>(ui::qt::panelWidget(monitor)->width()));
    EXPECT_EQ(png.height, static_cast<uint32_t>(ui::qt::panelWidget(monitor)->height()));
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.interlace, PNG_INTERLACE_NONE);
    // Screen pixels are sRGB: the file says gamma 1/2.2, not 1.0, so viewers show them as seen.
    ASSERT_TRUE(png.hasGamma);
    // 1 / 2.2 is 0.454545, which times 100,000 rounds to 45455.
    EXPECT_EQ(png.gammaFixed, 45455);
    EXPECT_TRUE(png.hasOffs);
    EXPECT_EQ(png.offsX, 0);
    EXPECT_EQ(png.offsY, 0);
    EXPECT_EQ(png.physX, 9600u);
    EXPECT_EQ(png.physY, 9600u);
    EXPECT_EQ(png.sbit, (std::vector<int>{8, 8, 8}));
    ASSERT_EQ(png.texts.size(), 2u);
    EXPECT_EQ(png.texts[0].keyword, "Title");
    EXPECT_EQ(png.texts[0].text, "LOG-42");
    // Uncompressed, so the text is stored as a tEXt chunk.
    EXPECT_EQ(png.texts[0].compression, PNG_TEXT_COMPRESSION_NONE);
    EXPECT_EQ(png.texts[1].keyword, "CreationTime");
    // Month first: 7 March 2026 becomes 03-07-2026.
    EXPECT_EQ(png.texts[1].text, "03-07-2026");
    EXPECT_EQ(png.texts[1].compression, PNG_TEXT_COMPRESSION_NONE);
}

// After a data file was opened the identifier is empty: no Title, even after an earlier export.
TEST_F(PngExportTest, NoTitleWithoutALoggerIdentifier) {
    linkState.loggerId = "LOG-42";
    answer = {ui::FILE_SELECT_NEW, pathOf("first.png")};
    ASSERT_EQ(pngSaveFile(monitor), 0);
    linkState.loggerId.clear();
    // A different file name, so the check below cannot read the first export by mistake.
    answer = {ui::FILE_SELECT_NEW, pathOf("second.png")};
    ASSERT_EQ(pngSaveFile(monitor), 0);
    const PngReadBack png = readPngFile(pathOf("second.png"));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.texts.size(), 1u);
    EXPECT_EQ(png.texts[0].keyword, "CreationTime");
}

TEST_F(PngExportTest, CancelledDialogWritesNothing) {
    // The answer carries a path all the same, to show that a cancel makes the command ignore it.
    // Cancelling counts as success, hence the 0.
    answer = {ui::FILE_SELECT_CANCELLED, pathOf("never.png")};
    EXPECT_EQ(pngSaveFile(monitor), 0);
    EXPECT_TRUE(folderEntries().empty());
    std::string line;
    ui::GetCtrlVal(monitor, layout::MONITOR_MESSAGE_LINE, &line);
    EXPECT_EQ(line, "");
}

TEST_F(PngExportTest, FailedSaveNamesThePathOnTheMessageLine) {
    // The subfolder does not exist and the command must not create it.
    const std::string path = pathOf("missing/window.png");
    answer = {ui::FILE_SELECT_NEW, path};
    EXPECT_EQ(pngSaveFile(monitor), 1);
    std::string line;
    ASSERT_EQ(ui::GetCtrlVal(monitor, layout::MONITOR_MESSAGE_LINE, &line), 0);
    // The text set in SetUp ends at the colon, so the space before the path is added by the
    // command.
    EXPECT_EQ(line, "Image not saved: " + path);
    EXPECT_TRUE(folderEntries().empty());
}

}  // namespace
