#pragma once
// The audit trail and report signing in the window program.

#include <string>

// The audit trail, read-only and filterable, after checking its chain (the message line says
// whether it is whole).
void showAuditWindow();
// File > Sign report: the report, the meaning, a comment and the passphrase, then the signature.
void signReportFromMenu();
// The reason of an action about to be done, where local.ini asks for one (auditReasonHook).
bool askReasonInWindow(const std::string& action);
