// The core without the window half: this program links every object of the core libraries and
// the no-windows half of the toolkit, so a call from the core into a window fails its build.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Chart.h"
#include "platform/PdfDocument.h"
#include "platform/Ui.h"

namespace {

// Checks the toolkit and the command line tool in a program that has started no windows. One test
// looks from outside, asking ldd and the file system about the two built programs; the others call
// the panel, pop-up and PDF functions and expect an orderly failure. The runtime is started once
// for the suite, while the fault handler is set for each test and gathers reports in faults.
// Handler and pop-up responder are global to the toolkit, so TearDown clears both.
std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Gives -1 for a file that cannot be found, so a window program that was not built fails the check
// for a size above 0.
long long fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

class CoreAlone : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Static, so that the argument strings outlast this call, as those of a real main would.
        static char name[] = "test_boundary";
        static char* argv[] = {name, nullptr};
        ASSERT_EQ(ui::InitHeadlessRunTime(1, argv), 0);
    }
    void SetUp() override {
        faults.clear();
        // The handler holds a pointer to this fixture object, so it must be gone before the object
        // is; TearDown sees to that.
        ui::SetWiringFaultHandler([this](const std::string& what) { faults.push_back(what); });
    }
    void TearDown() override {
        ui::SetWiringFaultHandler({});
        ui::SetPopupResponder({});
    }
    std::vector<std::string> faults;
};

// The tool is the window program less its windows: smaller whatever the build, and a window
// library among its own would show here first.
TEST_F(CoreAlone, ToolLinksNoWidgetsAndIsSmallerThanTheWindowProgram) {
    const std::string tool = MELTRIX_BINARY_DIR "/meltrix-cli";
    const std::string window = MELTRIX_BINARY_DIR "/meltrix";
    const std::string libraries = commandOutput("ldd " + tool);
    // Shows that ldd really listed libraries: the searches below would also pass on empty output.
    ASSERT_NE(libraries.find("libQt6Core"), std::string::npos) << libraries;
    for (const char* unwanted : {"Widgets", "PrintSupport", "qcustomplot", "libQt6Gui"}) {
        EXPECT_EQ(libraries.find(unwanted), std::string::npos) << unwanted << " in\n" << libraries;
    }
    ASSERT_GT(fileSize(window), 0);
    EXPECT_LT(fileSize(tool), fileSize(window));
    std::printf("meltrix-cli %lld bytes, meltrix %lld bytes\n", fileSize(tool), fileSize(window));
}

// Panel 0 counts as a panel that was never loaded: calls fail with a negative result and report
// nothing. Panel 7 was never handed out, so using it is a fault in the caller and is reported
// once, with its number.
TEST_F(CoreAlone, PanelCallsFailCleanlyAndOnlyAStrangeHandleIsAFault) {
    EXPECT_FALSE(ui::RunTimeReady());
    EXPECT_LT(ui::LoadPanel(0, 1), 0);
    EXPECT_LT(ui::SetCtrlVal(0, 1, std::string("text")), 0);
    EXPECT_LT(ui::SetChartIdleText(0, 1, "idle"), 0);
    EXPECT_TRUE(faults.empty());
    EXPECT_LT(ui::SetCtrlVal(7, 1, 3), 0);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("panel 7"), std::string::npos);
}

TEST_F(CoreAlone, PopUpsGoToTheResponderElseEndAsCancelled) {
    std::string answer = "kept";
    EXPECT_EQ(ui::PromptPopup("t", "m", 10, &answer), ui::PROMPT_CANCELLED);
    EXPECT_TRUE(answer.empty());
    // With no responder the last of the three buttons, Cancel, is the answer; buttons count from
    // 1.
    EXPECT_EQ(ui::GenericMessagePopup("t", "m", {"Save", "Discard", "Cancel"}), 3);
    std::string path = "kept";
    EXPECT_EQ(ui::FileSelectPopup("/tmp", "*.csv", "", "t", false, &path), ui::FILE_SELECT_CANCELLED);
    EXPECT_TRUE(path.empty());

    // The prompt's answer is longer than the caller allows. With a limit of 8 characters it comes
    // back as "a reason".
    ui::SetPopupResponder([](const ui::PopupRequest& request) {
        return request.kind == ui::PopupRequest::Kind::Prompt
                   ? ui::PopupAnswer(ui::PROMPT_OK, "a reason too long")
                   : ui::PopupAnswer(1);
    });
    EXPECT_EQ(ui::PromptPopup("t", "m", 8, &answer), ui::PROMPT_OK);
    EXPECT_EQ(answer, "a reason");
    EXPECT_EQ(ui::GenericMessagePopup("t", "m", {"Save", "Cancel"}), 1);
    EXPECT_EQ(ui::PopupLog().back().kind, ui::PopupRequest::Kind::Choice);
}

TEST_F(CoreAlone, ThePdfNeedsTheDrawingPartStarted) {
    ui::PdfDocument document;
    std::string error;
    // A PDF needs the drawing part, which the headless start leaves out, so the call must return
    // false and say why.
    EXPECT_FALSE(ui::WritePdfDocument(document, 1, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
