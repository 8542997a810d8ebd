/*
 * Asks the user for a hidden text or for one item of a list. Both functions empty the caller's
 * answer first and fill it only on success, so the pointer must not be null. An installed
 * responder answers through PromptPopup, which logs the request; otherwise a modal Qt dialog is
 * shown, and without a widget application the result is a cancellation.
 */
#include "platform/SecretPrompt.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QStringList>
#include <algorithm>

#include "platform/RunTimeParts.h"
#include "platform/Ui.h"

namespace ui {

namespace {}  // namespace

int SecretPopup(const std::string& title, const std::string& message, std::string* answer) {
    answer->clear();
    if (HasPopupResponder()) return PromptPopup(title, message, 1024, answer);
    if (!detail::windowsReady()) return PROMPT_CANCELLED;
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setLabelText(QString::fromStdString(message));
    dialog.setTextEchoMode(QLineEdit::Password);
    // The input field belongs to the dialog and is reached by searching its children. Its limit
    // matches the 1024 given to PromptPopup above.
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        // Nothing typed here may be copied out or kept by an input method.
        edit->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
        edit->setMaxLength(1024);
    }
    if (dialog.exec() != QDialog::Accepted) return PROMPT_CANCELLED;
    QString text = dialog.textValue();
    *answer = text.toStdString();
    text.fill(QChar(0));
    dialog.setTextValue(QString());
    return PROMPT_OK;
}

int ListChoicePopup(const std::string& title, const std::string& message,
                    const std::vector<std::string>& items, std::string* chosen) {
    chosen->clear();
    if (items.empty()) return PROMPT_CANCELLED;
    if (HasPopupResponder()) {
        std::string text;
        if (PromptPopup(title, message, 200, &text) != PROMPT_OK) return PROMPT_CANCELLED;
        // A responder can return any text, so it must equal an item exactly, including case; the
        // dialog's list is not editable and needs no such check.
        if (std::find(items.begin(), items.end(), text) == items.end()) return PROMPT_CANCELLED;
        *chosen = text;
        return PROMPT_OK;
    }
    if (!detail::windowsReady()) return PROMPT_CANCELLED;
    QStringList list;
    for (const std::string& item : items) list << QString::fromStdString(item);
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setLabelText(QString::fromStdString(message));
    dialog.setComboBoxItems(list);
    dialog.setComboBoxEditable(false);
    if (dialog.exec() != QDialog::Accepted) return PROMPT_CANCELLED;
    *chosen = dialog.textValue().toStdString();
    return PROMPT_OK;
}

}  // namespace ui
