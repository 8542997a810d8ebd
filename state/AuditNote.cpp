/*
 * Defines the audit hooks, empty until connected, and the shared reason.
 */
#include "state/AuditNote.h"

void (*auditHook)(const AuditNote& note) = nullptr;
AuditReason auditReason;
bool (*auditReasonHook)(const std::string& action) = nullptr;
