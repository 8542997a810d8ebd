// The window half of the run time on Qt: the widget application with the program's look, the
// clipboard, the desktop's programs and the dialogs behind the pop-ups. The registry of panels
// and controls is UiRegistry.cpp, the panels, menus and controls have files of their own.
//
// The dialogs stay in this file: the run time that calls them sits in the core library, linked
// after this one, so they must be in a file the program itself calls into (InitRunTime's).

#include <malloc.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>
#include <clocale>

#include "platform/ColourScheme.h"
#include "platform/ProgramStyle.h"
#include "platform/QtText.h"
#include "platform/RunTimeParts.h"
#include "platform/UiRegistry.h"

namespace ui {

using detail::widgetsReady;
using qt::qs;
using qt::ss;

int InitRunTime(int argc, char** argv) {
    if (QCoreApplication::instance()) return widgetsReady() ? 0 : -1;
    int* keptArgc = nullptr;
    char** keptArgv = nullptr;
    detail::keepArguments(argc, argv, &keptArgc, &keptArgv);
    new QApplication(*keptArgc, keptArgv);
    QApplication::setApplicationName(QStringLiteral("Meltrix"));
    QApplication::setApplicationVersion(QStringLiteral(MELTRIX_VERSION));
    // Lets a Wayland compositor match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("meltrix"));
    QApplication::setWindowIcon(detail::programIcon());
    QApplication::setStyle(detail::newProgramStyle());
    ApplyColourScheme();
    QApplication::setQuitOnLastWindowClosed(false);
    // Files, the wire and chart labels always use the full stop.
    std::setlocale(LC_NUMERIC, "C");
    // A full chart redraw frees and reallocates some megabytes; handing them back to the system
    // each time makes every redraw fault its pages in again.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    return QApplication::instance() ? 0 : -1;
}

bool RunTimeReady() {
    return widgetsReady();
}

void SetClipboardText(const std::string& text) {
    if (!widgetsReady()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(qs(text));
}

std::string GetClipboardText() {
    if (!widgetsReady()) return std::string();
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? ss(clipboard->text()) : std::string();
}

bool OpenDocument(const std::string& path) {
    if (!QFileInfo::exists(qs(path))) return false;
    if (!widgetsReady()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path)));
}

// ---- Dialogs -----------------------------------------------------------------------------------

namespace {
// The active window, so the dialog lies over the window the user works in; null when none is
// active, and the dialog then stands alone.
QWidget* dialogParent() {
    return widgetsReady() ? QApplication::activeWindow() : nullptr;
}

// The program is ending: a pop-up would only hold it up, and its answer would go unused.
bool quitting() {
    return detail::quitRequested();
}

// The extension is added by the dialog itself, before it asks whether to replace a file, so that
// the question is about the file really written. A name that exists as typed (a device such as
// /dev/full, a file without extension) is taken as typed and asked about as such.
class SaveFileDialog : public QFileDialog {
  public:
    SaveFileDialog(QWidget* parent, const QString& title, const QString& directory, const QString& filter,
                   const QString& suffix)
        : QFileDialog(parent, title, directory, filter), suffix_(suffix) {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        // Native dialogs ask their overwrite question before any suffix is added.
        setOption(QFileDialog::DontUseNativeDialog);
        setDefaultSuffix(suffix_);
        // A name typed without a suffix gets the one of the file type chosen.
        connect(this, &QFileDialog::filterSelected, this, [this](const QString& chosen) {
            const qsizetype star = chosen.indexOf(QStringLiteral("(*."));
            if (star < 0) return;
            const qsizetype end = chosen.indexOf(QRegularExpression(QStringLiteral("[ );]")), star + 3);
            suffix_ = chosen.mid(star + 3, end < 0 ? -1 : end - star - 3);
            setDefaultSuffix(suffix_);
        });
    }

  protected:
    void accept() override {
        // The suffix is cleared so that selectedFiles() returns the name as typed. With suffix
        // "csv" and a typed "run1", an existing file run1 is taken as it is; otherwise the suffix
        // goes back on and the base class asks about run1.csv.
        setDefaultSuffix(QString());
        const QStringList typed = selectedFiles();
        const bool asTyped = !typed.isEmpty() && QFileInfo(typed.first()).exists();
        setDefaultSuffix(asTyped ? QString() : suffix_);
        QFileDialog::accept();
    }

  private:
    QString suffix_;
};

// Qt's own check answers a name that is a link leading nowhere (a loop, a lost target) with "File
// not found"; such a name is taken, so that the reader says why, in the words meltrix-cli uses.
class OpenFileDialog : public QFileDialog {
  public:
    OpenFileDialog(QWidget* parent, const QString& title, const QString& directory, const QString& filter)
        : QFileDialog(parent, title, directory, filter) {
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFile);
        setOption(QFileDialog::DontUseNativeDialog);
    }

  protected:
    void accept() override {
        const QStringList typed = selectedFiles();
        if (typed.size() == 1 && QFileInfo(typed.first()).isSymLink() && !QFileInfo::exists(typed.first())) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};
}  // namespace

namespace detail {

int showMessage(const std::string& title, const std::string& message, const std::string& details) {
    if (!widgetsReady()) return -1;
    if (quitting()) return 0;
    QMessageBox box(QMessageBox::Information, qs(title), qs(message), QMessageBox::Ok, dialogParent());
    if (!details.empty()) box.setDetailedText(qs(details));
    box.exec();
    return 0;
}

int showChoice(const std::string& title, const std::string& message,
               const std::vector<std::string>& buttons) {
    const int count = static_cast<int>(buttons.size());
    if (!widgetsReady() || quitting()) return count;
    QMessageBox box(QMessageBox::Question, qs(title), qs(message), QMessageBox::NoButton, dialogParent());
    std::vector<QPushButton*> pushButtons;
    const std::vector<std::string> labels = withMnemonics(buttons);
    for (int i = 0; i < count; ++i) {
        const auto role = i == 0 ? QMessageBox::AcceptRole
                                 : (i == count - 1 ? QMessageBox::RejectRole : QMessageBox::DestructiveRole);
        pushButtons.push_back(box.addButton(qs(labels[static_cast<std::size_t>(i)]), role));
    }
    box.setDefaultButton(pushButtons.front());
    box.setEscapeButton(pushButtons.back());
    box.exec();
    for (int i = 0; i < count; ++i) {
        if (box.clickedButton() == pushButtons[static_cast<std::size_t>(i)]) return i + 1;
    }
    return count;
}

int showFileSelect(const PopupRequest& request, std::string* path) {
    if (!widgetsReady() || quitting()) return FILE_SELECT_CANCELLED;
    const std::string& typeList = request.typeList;
    const std::string& defaultPattern = request.pattern;
    const std::string& defaultDirectory = request.defaultDirectory;
    const std::string& defaultName = request.defaultName;
    const std::string& title = request.title;
    const bool saveDialog = request.saveDialog;
    QString filter = qs(typeList);
    if (!filter.contains(QLatin1Char('('))) filter = qs(defaultPattern);
    // Qt's own words for it, so the entry follows the language of the dialog around it.
    filter += QStringLiteral(";;") + QCoreApplication::translate("QFileDialog", "All Files (*)");
    QString dir = qs(defaultDirectory);
    // A directory with a file name at its end makes the dialog offer that name.
    if (!defaultName.empty()) dir = dir.isEmpty() ? qs(defaultName) : QDir(dir).filePath(qs(defaultName));
    QString chosen;
    if (saveDialog) {
        QString suffix = qs(defaultPattern);
        suffix = suffix.startsWith(QStringLiteral("*.")) ? suffix.mid(2) : QString();
        SaveFileDialog dialog(dialogParent(), qs(title), dir, filter, suffix);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().first();
        }
    } else {
        OpenFileDialog dialog(dialogParent(), qs(title), dir, filter);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().first();
        }
    }
    if (chosen.isEmpty()) {
        if (path) path->clear();
        return FILE_SELECT_CANCELLED;
    }
    if (path) *path = ss(chosen);
    return QFileInfo::exists(chosen) ? FILE_SELECT_EXISTING : FILE_SELECT_NEW;
}

int showForm(const std::string& title, const std::string& message,
             const std::vector<std::string>& fieldTitles, const std::vector<std::string>& choices,
             std::vector<FormRow>* rows) {
    if (!widgetsReady()) return PROMPT_CANCELLED;
    QDialog dialog(dialogParent());
    dialog.setWindowTitle(qs(title));
    auto* layout = new QVBoxLayout(&dialog);
    if (!message.empty()) {
        auto* text = new QLabel(qs(message), &dialog);
        text->setWordWrap(true);
        layout->addWidget(text);
    }
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    for (size_t f = 0; f < fieldTitles.size() && f < 2; ++f) {
        grid->addWidget(new QLabel(qs(fieldTitles[f]), &dialog), 0, static_cast<int>(f) + 1);
    }
    struct Widgets {
        QLineEdit* first;
        QLineEdit* second;
        QComboBox* choice;
    };
    std::vector<Widgets> widgets;
    for (size_t r = 0; r < rows->size(); ++r) {
        const FormRow& row = (*rows)[r];
        const int line = static_cast<int>(r) + 1;
        auto* label = new QLabel(qs(row.label), &dialog);
        Widgets w{new QLineEdit(qs(row.first), &dialog), new QLineEdit(qs(row.second), &dialog),
                  new QComboBox(&dialog)};
        label->setBuddy(w.first);
        for (size_t f = 0; f < fieldTitles.size() && f < 2; ++f) {
            (f == 0 ? w.first : w.second)->setAccessibleName(qs(row.label + " " + fieldTitles[f]));
        }
        w.choice->setAccessibleName(qs(row.label));
        for (const std::string& c : choices) w.choice->addItem(qs(c));
        w.choice->setCurrentIndex(row.choice);
        const auto follow = [w] {
            const bool own = w.choice->currentIndex() == 0;
            w.first->setEnabled(own);
            w.second->setEnabled(own);
        };
        QObject::connect(w.choice, QOverload<int>::of(&QComboBox::currentIndexChanged), &dialog, follow);
        follow();
        grid->addWidget(label, line, 0);
        grid->addWidget(w.first, line, 1);
        grid->addWidget(w.second, line, 2);
        grid->addWidget(w.choice, line, 3);
        widgets.push_back(w);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return PROMPT_CANCELLED;
    for (size_t r = 0; r < rows->size(); ++r) {
        (*rows)[r].first = ss(widgets[r].first->text());
        (*rows)[r].second = ss(widgets[r].second->text());
        (*rows)[r].choice = widgets[r].choice->currentIndex();
    }
    return PROMPT_OK;
}

int showPrompt(const std::string& title, const std::string& message, int maxLength, std::string* text) {
    if (!widgetsReady() || quitting()) return PROMPT_CANCELLED;
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(qs(title));
    dialog.setLabelText(qs(message));
    dialog.setInputMode(QInputDialog::TextInput);
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        if (maxLength > 0) edit->setMaxLength(maxLength);
    }
    if (dialog.exec() != QDialog::Accepted) return PROMPT_CANCELLED;
    *text = ss(dialog.textValue());
    return PROMPT_OK;
}

}  // namespace detail

}  // namespace ui
