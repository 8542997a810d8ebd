// The save dialogs add the extension before they ask about replacing a file, so the question is
// about the file really written; the Open dialog takes a link that leads nowhere, so that the
// reader says why. Driven as a user would: a name typed, Save or Open pressed, Yes answered.

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "FilesTestSupport.h"

namespace filestest {
namespace {

using SaveDialogTest = FilesTest;

struct DialogRun {
    int result = ui::FILE_SELECT_CANCELLED;
    std::string path;
    std::vector<std::string> questions;  // replace questions asked, each answered Yes
};

DialogRun typeIntoSaveDialog(const std::string& folder, const std::string& pattern,
                             const std::string& typed) {
    DialogRun run;
    bool typedIn = false;
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            run.questions.push_back(box->text().toStdString());
            box->button(QMessageBox::Yes)->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog != nullptr && !typedIn) {
            typedIn = true;
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setText(QString::fromStdString(typed));
            // What the Save button does; queued, since a timer does not fire again inside its own
            // slot and the replace question runs a nested event loop.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else if (modal != nullptr && clock.elapsed() > 10000) {
            qobject_cast<QDialog*>(modal)->reject();  // a broken dialog must not stall the run
        }
    });
    driver.start();
    ui::SetPopupResponder({});
    run.result = ui::FileSelectPopup(folder, pattern, "files(" + pattern + ")", "Save", true, &run.path);
    return run;
}

TEST_F(SaveDialogTest, ReplaceQuestionIsAboutTheFileReallyWritten) {
    writeFile(dir + "/run12.csv", "old records\n");
    writeFile(dir + "/shot.png", "old image\n");
    const struct {
        const char* pattern;
        std::string typed;
        std::string written;
        const char* askedAbout;  // null: no question
    } cases[] = {
        {"*.csv", "run12", dir + "/run12.csv", "run12.csv"},
        {"*.png", "shot", dir + "/shot.png", "shot.png"},
        {"*.csv", "fresh", dir + "/fresh.csv", nullptr},
        {"*.csv", "notes.txt", dir + "/notes.txt", nullptr},
        // A name that exists as typed stays as typed: the writer then refuses the device.
        {"*.csv", "/dev/full", "/dev/full", "full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const DialogRun run = typeIntoSaveDialog(dir, c.pattern, c.typed);
        EXPECT_NE(run.result, ui::FILE_SELECT_CANCELLED);
        EXPECT_EQ(run.path, c.written);
        if (c.askedAbout == nullptr) {
            EXPECT_TRUE(run.questions.empty());
        } else {
            ASSERT_EQ(run.questions.size(), 1u);
            EXPECT_EQ(run.questions[0].rfind(std::string(c.askedAbout) + " already exists", 0), 0u)
                << run.questions[0];
        }
    }
    std::string error;
    fillStore(7);
    EXPECT_FALSE(saveDataFile("/dev/full", &error));
    EXPECT_EQ(error, "not a regular file (a folder, device or pipe)");
    EXPECT_FALSE(std::filesystem::exists("/dev/full.csv"));
}

// The Open dialog, a name typed and Open pressed. Qt's own refusal ("File not found") is a message
// box; it is noted and the dialog then given up.
DialogRun typeIntoOpenDialog(const std::string& folder, const std::string& typed) {
    DialogRun run;
    bool typedIn = false;
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            run.questions.push_back(box->text().toStdString());
            box->done(0);
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog != nullptr && !typedIn) {
            typedIn = true;
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setText(QString::fromStdString(typed));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else if (modal != nullptr && (!run.questions.empty() || clock.elapsed() > 10000)) {
            qobject_cast<QDialog*>(modal)->reject();
        }
    });
    driver.start();
    ui::SetPopupResponder({});
    run.result = ui::FileSelectPopup(folder, "*.csv", "files(*.csv)", "Open", false, &run.path);
    return run;
}

TEST_F(SaveDialogTest, OpenTakesALinkThatLeadsNowhereSoTheReaderCanSayWhy) {
    writeFile(dir + "/run12.csv", "records\n");
    std::filesystem::create_symlink(dir + "/loop.csv", dir + "/loop.csv");
    std::filesystem::create_symlink(dir + "/gone.csv", dir + "/lost.csv");
    for (const char* typed : {"run12.csv", "loop.csv", "lost.csv"}) {
        SCOPED_TRACE(typed);
        const DialogRun run = typeIntoOpenDialog(dir, typed);
        EXPECT_TRUE(run.questions.empty()) << run.questions.front();
        EXPECT_NE(run.result, ui::FILE_SELECT_CANCELLED);
        EXPECT_EQ(run.path, dir + "/" + typed);
    }
}

}  // namespace
}  // namespace filestest
