/*
 * Each prompt is first described as a PopupRequest and recorded, then answered by one of two
 * routes: a responder, which takes precedence, or a Qt dialog when windows are ready. With
 * neither, the prompt counts as cancelled. The caller's output is assigned only just before
 * PROMPT_OK is returned, so a cancelled prompt leaves it as it was.
 */
#include "platform/ArchiveDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <algorithm>

#include "platform/QtAccess.h"
#include "platform/RunTimeParts.h"

namespace ui {

namespace {

QWidget* parentWindow() {
    return QApplication::activeWindow();
}

// Serves display, parsing and formatting alike, so a period survives the round trip through the
// dialog. Case matters: MM is the month, mm the minutes.
constexpr const char* dateTimePattern = "yyyy-MM-dd HH:mm:ss";

}  // namespace

int FolderSelectPopup(const std::string& title, const std::string& defaultDirectory, std::string* path) {
    PopupRequest request;
    request.kind = PopupRequest::Kind::FileSelect;
    request.title = title;
    request.defaultDirectory = defaultDirectory;
    request.saveDialog = true;
    RecordPopup(request);
    std::string chosen;
    if (HasPopupResponder()) {
        const PopupAnswer answer = AskResponder(request);
        if (answer.result != FILE_SELECT_CANCELLED) chosen = answer.text;
    } else if (detail::windowsReady()) {
        chosen = qt::ss(
            QFileDialog::getExistingDirectory(parentWindow(), qt::qs(title), qt::qs(defaultDirectory)));
    }
    // Empty text stands for a cancel on every route: a dismissed dialog, a responder's cancel or
    // empty answer, and no way to ask.
    if (chosen.empty()) return PROMPT_CANCELLED;
    *path = chosen;
    return PROMPT_OK;
}

int PeriodPopup(const std::string& title, const std::vector<std::string>& labels,
                const std::vector<std::string>& loggers, PeriodChoice* choice) {
    PopupRequest request;
    request.kind = PopupRequest::Kind::Form;
    request.title = title;
    request.buttons = loggers;
    request.fieldTitles = labels;
    request.rows = {
        FormRow{labels.empty() ? std::string() : labels[0], choice->from, choice->to, choice->logger}};
    RecordPopup(request);
    if (HasPopupResponder()) {
        const PopupAnswer answer = AskResponder(request);
        if (answer.result != PROMPT_OK || answer.rows.empty()) return PROMPT_CANCELLED;
        const FormRow& row = answer.rows.front();
        // The responder's index is checked before use: with three loggers 0 to 2 pass, while -1
        // and 3 cancel.
        if (row.choice < 0 || row.choice >= static_cast<int>(loggers.size())) return PROMPT_CANCELLED;
        *choice = {row.choice, row.first, row.second};
        return PROMPT_OK;
    }
    // An empty list must stop here, since the clamp below would get an upper bound of -1, under
    // its lower bound of 0.
    if (!detail::windowsReady() || loggers.empty()) return PROMPT_CANCELLED;
    // The dialog lives on the stack and owns the widgets created below, so every return path frees
    // them.
    QDialog dialog(parentWindow());
    dialog.setWindowTitle(qt::qs(title));
    auto* form = new QFormLayout(&dialog);
    auto* logger = new QComboBox(&dialog);
    for (const std::string& name : loggers) logger->addItem(qt::qs(name));
    // A stale index still selects an entry: with three loggers, 5 becomes 2 and -1 becomes 0.
    logger->setCurrentIndex(std::clamp(choice->logger, 0, static_cast<int>(loggers.size()) - 1));
    const auto edit = [&dialog](const std::string& text) {
        auto* field = new QDateTimeEdit(&dialog);
        field->setDisplayFormat(dateTimePattern);
        field->setCalendarPopup(true);
        // Text that does not match the pattern gives an invalid QDateTime, which the field
        // ignores, keeping its default.
        field->setDateTime(QDateTime::fromString(qt::qs(text), dateTimePattern));
        return field;
    };
    QDateTimeEdit* from = edit(choice->from);
    QDateTimeEdit* to = edit(choice->to);
    const auto label = [&labels](std::size_t i) { return i < labels.size() ? qt::qs(labels[i]) : QString(); };
    form->addRow(label(0), logger);
    form->addRow(label(1), from);
    form->addRow(label(2), to);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return PROMPT_CANCELLED;
    *choice = {logger->currentIndex(), qt::ss(from->dateTime().toString(dateTimePattern)),
               qt::ss(to->dateTime().toString(dateTimePattern))};
    return PROMPT_OK;
}

}  // namespace ui
