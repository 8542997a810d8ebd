/*
 * Shows the audit trail in a list window and leads the user through signing a PDF report.
 * showAuditWindow verifies the chain before it lists the entries: a broken chain is announced but
 * still shown, while an unreadable trail ends the call. signReportFromMenu collects file, meaning,
 * comment, reason and passphrase in that order, and cancelling a required dialog ends it. The
 * reason travels through the shared auditReason, which askReasonInWindow fills and the signing
 * path empties again whenever it gives up after that point.
 */
#include "app/AuditWindow.h"

#include <algorithm>
#include <string>
#include <vector>

#include "audit/Audit.h"
#include "audit/Signature.h"
#include "local/Format.h"
#include "local/Local.h"
#include "platform/ListWindow.h"
#include "platform/SecretPrompt.h"
#include "platform/Ui.h"
#include "state/AppState.h"
#include "state/AuditNote.h"

namespace {

constexpr int reasonLength = 200;
constexpr int commentLength = 500;

// Works on its own copy, so the entry keeps its line breaks for entryText; two lines, low and
// high, become low;high and fit one table row.
std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ';');
    return text;
}

// The reason and the recording hash bring their own blank line with them, so an entry without them
// leaves no gap.
std::string entryText(const audit::Entry& e) {
    return "seq " + std::to_string(e.seq) + "\n" + e.atUtc + " (UTC " + e.utcOffset + ")\n" + e.osUser + "@" +
           e.host + "\n" + e.programVersion + "\n" + e.action + " " + e.loggerId + "\n\n" + e.details +
           (e.reason.empty() ? "" : "\n\n" + textOr("ReasonPrompt") + " " + e.reason) +
           (e.recordingSha256.empty() ? "" : "\n\nrecording " + e.recordingSha256) + "\n\nprevious " +
           e.previousHash + "\nhash " + e.hash;
}

void forget(std::string* secret) {
    std::fill(secret->begin(), secret->end(), '\0');
    secret->clear();
}

}  // namespace

void showAuditWindow() {
    const audit::VerifyResult check = audit::verify();
    // A failed check with firstBad at 0 names no entry and is taken as a trail that could not be
    // read; a nonzero firstBad goes on, so the entries can still be looked at after the warning.
    if (!check.ok && check.firstBad == 0) {
        sendWarnMessage(textOr("WARNArchiveUnreadable") + " " + check.reason);
        return;
    }
    std::vector<audit::Entry> entries;
    std::string error;
    if (!audit::list({}, &entries, &error)) {
        sendWarnMessage(textOr("WARNArchiveUnreadable") + " " + error);
        return;
    }
    if (check.ok) {
        sendUserMessage(textOr("MSGAuditWhole") + " " + std::to_string(check.checked));
    } else {
        sendWarnMessage(textOr("WARNAuditBroken") + " " + check.reason);
    }
    ui::ListWindowContents contents;
    contents.title = textOr("AuditTitle");
    contents.searchHint = textOr("AuditSearch");
    contents.openText = textOr("CMDAuditDetails");
    contents.closeText = textOr("CMDCloseAudit");
    contents.headers = splitText(textOr("AuditColumns"), '|');
    contents.numeric = {true, false, false, false, false, false, false, false, false};
    contents.widths = {50, 190, 60, 90, 90, 110, 110, 360};
    for (const audit::Entry& e : entries) {
        contents.rows.push_back({std::to_string(e.seq), e.atUtc, e.utcOffset, e.osUser, e.host, e.action,
                                 e.loggerId, oneLine(e.details), oneLine(e.reason)});
    }
    // The callback holds its own copy of the entries, as the local vector ends with this function;
    // a row is an index into them, in the order the rows were pushed.
    ui::ShowListWindow(contents, [entries](int row) {
        if (row < 0 || row >= static_cast<int>(entries.size())) return;
        ui::MessagePopup(textOr("AuditTitle"), entryText(entries[static_cast<std::size_t>(row)]));
    });
}

// True lets the action go on: no reason is asked for, one was typed, or a blank one will do. A
// cancelled prompt gives false even where the reason is optional.
bool askReasonInWindow(const std::string& action) {
    if (!audit::reasonAsked(action)) return true;
    std::string reason;
    const std::string title = textOr("AuditTitle");
    if (ui::PromptPopup(title, textOr("ReasonPrompt"), reasonLength, &reason) != ui::PROMPT_OK) return false;
    // Spaces and tabs alone count as no reason; an optional blank one leaves auditReason
    // untouched.
    if (reason.find_first_not_of(" \t") == std::string::npos) {
        if (audit::reasonRequired(action)) {
            sendWarnMessage(textOr("ReasonRequired"));
            ui::MessagePopup(title, textOr("ReasonRequired"));
            return false;
        }
        return true;
    }
    auditReason = AuditReason{action, reason};
    return true;
}

void signReportFromMenu() {
    const std::string title = textOr("MenuSignReport");
    std::string path;
    const int chosen = ui::FileSelectPopup(local.fileSavePath, "*.pdf", "PDF files (*.pdf)",
                                           textOr("SignChooseReport"), false, &path);
    if (chosen != ui::FILE_SELECT_EXISTING || path.empty()) return;
    audit::SignRequest request;
    request.reportPath = path;
    if (ui::ListChoicePopup(title, textOr("SignMeaningPrompt"), audit::signatureMeanings(),
                            &request.meaning) != ui::PROMPT_OK) {
        return;
    }
    if (ui::PromptPopup(title, textOr("SignCommentPrompt"), commentLength, &request.comment) !=
        ui::PROMPT_OK) {
        return;
    }
    if (!askReasonInWindow(audit::action::sign)) return;
    std::string error;
    // Without a key the passphrase is typed twice and creates one, and the same request then goes
    // on to be signed; with a key it is typed once.
    if (!audit::keyExists()) {
        std::string again;
        if (ui::SecretPopup(title, textOr("SignNewPassphrasePrompt"), &request.passphrase) != ui::PROMPT_OK ||
            ui::SecretPopup(title, textOr("SignPassphraseAgain"), &again) != ui::PROMPT_OK) {
            forget(&request.passphrase);
            forget(&again);
            auditReason = AuditReason{};
            return;
        }
        const bool same = again == request.passphrase;
        forget(&again);
        if (!same) {
            forget(&request.passphrase);
            auditReason = AuditReason{};
            ui::MessagePopup(title, textOr("SignPassphrasesDiffer"));
            return;
        }
        if (!audit::createKey(request.passphrase, &error)) {
            forget(&request.passphrase);
            auditReason = AuditReason{};
            sendWarnMessage(error);
            ui::MessagePopup(title, error);
            return;
        }
    } else if (ui::SecretPopup(title, textOr("SignPassphrasePrompt"), &request.passphrase) != ui::PROMPT_OK) {
        auditReason = AuditReason{};
        return;
    }
    audit::SignatureRecord made;
    const bool signedIt = audit::signReport(request, &made, &error);
    // Done before the result is looked at, so success and failure both pass through it.
    forget(&request.passphrase);
    if (!signedIt) {
        auditReason = AuditReason{};
        sendWarnMessage(error);
        ui::MessagePopup(title, error);
        return;
    }
    sendUserMessage(textOr("MSGSigned") + " " + textOr("SignBlockTitle") + " " + std::to_string(made.number) +
                    " (" + made.meaning + ") " + path);
}
