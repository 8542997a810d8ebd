#pragma once
// What the folders that act on a logger or its records tell the audit trail (audit/), which sits
// above them: each action is noted once where it happens. app/ and the tool connect the hook; an
// empty one notes nothing.

#include <string>

struct AuditNote {
    std::string action;           // "download", "program", "set-clock", ... (see audit/Audit.h)
    std::string loggerId;         // empty: the records' or the attached logger's, where there is one
    std::string recordingSha256;  // empty: the records in the store, where the action is about them
    std::string details;          // what was done, "key=value" lines
    bool aboutRecords = false;    // the store's records are the subject: their hash is taken
};

// Connected by app/ and the command-line tool to audit::record.
extern void (*auditHook)(const AuditNote& note);

// The reason the user gave for the next action of a kind (program, set-clock, archive-delete,
// sign); the entry of that action takes it and clears it.
struct AuditReason {
    std::string action;
    std::string text;
};
extern AuditReason auditReason;

// Work made of other actions (an import reads files, an export writes one) is one entry of its
// own: the actions inside it note nothing while this lives.
struct AuditPause {
    void (*saved)(const AuditNote&) = auditHook;
    AuditPause() { auditHook = nullptr; }
    ~AuditPause() { auditHook = saved; }
    AuditPause(const AuditPause&) = delete;
    AuditPause& operator=(const AuditPause&) = delete;
};

// Asks the user for the reason of an action about to be done (the window connects it; the tool
// takes --reason). False: the user cancelled, or local.ini requires a reason and none was given,
// and the action must not be done.
extern bool (*auditReasonHook)(const std::string& action);
inline bool askAuditReason(const std::string& action) {
    return auditReasonHook == nullptr || auditReasonHook(action);
}

inline void noteAudit(const AuditNote& note) {
    if (auditHook != nullptr) auditHook(note);
}
