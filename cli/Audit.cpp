// meltrix-cli audit, sign and verify: the audit trail and the report signatures from a terminal.

#include "audit/Audit.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "audit/Signature.h"
#include "cli/Cli.h"
#include "local/Format.h"
#include "state/AuditNote.h"

namespace cli {

// The exit 1 promised for `audit verify` is the EXIT_FAILED that auditVerify returns, and the
// options named here are those auditList parses, so text and code have to change together.
std::string auditUsageText() {
    return "Audit trail (every action on a logger or its records; see [Audit] in local.ini):\n"
           "  audit list [--logger ID] [--since DATE] [--action A] [--json]\n"
           "                              the entries (DATE in UTC: YYYY-MM-DD [HH:MM[:SS]])\n"
           "  audit verify                check the chain of entries; exit 1 names the first broken one\n";
}

namespace {

// seq is written as a bare number; the other values go through jsonString, which has to supply the
// quotes because none are written around them here.
std::string entryJson(const audit::Entry& e) {
    return "{\"seq\": " + std::to_string(e.seq) + ", \"time\": " + jsonString(e.atUtc) +
           ", \"utcOffset\": " + jsonString(e.utcOffset) + ", \"user\": " + jsonString(e.osUser) +
           ", \"host\": " + jsonString(e.host) + ", \"version\": " + jsonString(e.programVersion) +
           ", \"action\": " + jsonString(e.action) + ", \"logger\": " + jsonString(e.loggerId) +
           ", \"recordingSha256\": " + jsonString(e.recordingSha256) +
           ", \"details\": " + jsonString(e.details) + ", \"reason\": " + jsonString(e.reason) +
           ", \"previousHash\": " + jsonString(e.previousHash) + ", \"hash\": " + jsonString(e.hash) + "}";
}

// One line of the details, as a terminal row shows them.
std::string oneLine(std::string text) {
    // Works on its own copy, so the entry keeps its line breaks: "a\nb" is shown as "a;b".
    for (char& c : text) {
        if (c == '\n') c = ';';
    }
    return text;
}

// Parses all arguments before reading the trail, so a usage error returns before anything is
// listed.
int auditList(const std::vector<std::string>& args) {
    audit::Filter filter;
    bool asJson = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but stands last matches no branch and ends as "unexpected".
        // The value itself is not examined for a leading dash: `--logger --json` takes "--json" as
        // the ID.
        const bool hasValue = i + 1 < args.size();
        if (a == "--json") {
            asJson = true;
        } else if (a == "--logger" && hasValue) {
            filter.loggerId = args[++i];
        } else if (a == "--action" && hasValue) {
            filter.action = args[++i];
        } else if (a == "--since" && hasValue) {
            // An empty result from sinceText means the date could not be read. It has to be
            // refused here, or the mistyped date would go into the filter as an empty one.
            filter.since = audit::sinceText(args[++i]);
            if (filter.since.empty()) return usageError("audit: --since is YYYY-MM-DD [HH:MM[:SS]]");
        } else {
            return usageError("audit list: unexpected " + a);
        }
    }
    std::vector<audit::Entry> entries;
    std::string error;
    if (!audit::list(filter, &entries, &error)) {
        say("audit: " + error);
        return EXIT_FAILED;
    }
    // With no matching entries this still prints a valid array, "[]", while the table below prints
    // its heading alone.
    if (asJson) {
        printJsonArray(entries, [](const auto& e) { return entryJson(e); });
        return EXIT_DONE;
    }
    // The column widths repeat those of the row format in the loop; change both together.
    std::printf("%6s  %-24s %-6s  %-12s %-15s %-16s %s\n", "SEQ", "TIME (UTC)", "OFFSET", "USER", "ACTION",
                "LOGGER", "DETAILS");
    for (const audit::Entry& e : entries) {
        std::string details = oneLine(e.details);
        // The reason shares the last column with the details: details "a\nb" with reason "x" give
        // "a;b; reason=x", and empty details give just "reason=x".
        if (!e.reason.empty())
            details += (details.empty() ? "" : "; ") + std::string("reason=") + oneLine(e.reason);
        std::printf("%6lld  %-24s %-6s  %-12s %-15s %-16s %s\n", static_cast<long long>(e.seq),
                    e.atUtc.c_str(), e.utcOffset.c_str(), e.osUser.c_str(), e.action.c_str(),
                    e.loggerId.c_str(), details.c_str());
    }
    return EXIT_DONE;
}

int auditVerify(const std::vector<std::string>& args) {
    if (!args.empty()) return usageError("audit verify takes no arguments");
    const audit::VerifyResult result = audit::verify();
    // The reason goes out through say, on standard error, so standard output stays empty when the
    // check fails.
    if (!result.ok) {
        say("audit: " + result.reason);
        return EXIT_FAILED;
    }
    std::printf("%lld entries checked, the chain is whole\n", static_cast<long long>(result.checked));
    if (!result.headHash.empty()) std::printf("newest entry's hash: %s\n", result.headHash.c_str());
    return EXIT_DONE;
}

}  // namespace

// Has to run before signCommand, which reads auditReason and may replace it; run later, the reset
// here would discard a reason taken from sign's own arguments.
void connectAudit(const Options& o) {
    auditHook = &audit::recordHook;
    auditReason = AuditReason{};
    if (o.reason.empty()) return;
    // A reason is stored together with the action it belongs to. For a command named in neither
    // branch it is dropped, and auditReason stays as reset.
    if (o.command == "program" || o.command == "set-clock" || o.command == "sign") {
        auditReason = AuditReason{o.command, o.reason};
    } else if (o.command == "archive") {
        // The subcommand is not looked at: whichever archive command was given, the reason is
        // filed under "archive-delete".
        auditReason = AuditReason{"archive-delete", o.reason};
    }
}

int auditCommand(const Options& o) {
    const std::vector<std::string>& all = o.archiveArguments;
    if (all.empty()) return usageError("which audit command? list, verify");
    const std::string& sub = all[0];
    // Skipping the first element is valid only because the empty list was turned away above.
    const std::vector<std::string> args(all.begin() + 1, all.end());
    if (sub == "--help" || sub == "-h") {
        std::fputs(auditUsageText().c_str(), stdout);
        return EXIT_DONE;
    }
    if (sub == "list") return auditList(args);
    if (sub == "verify") return auditVerify(args);
    return usageError("unknown audit command " + sub);
}

namespace {

// One line from the terminal without echo, or the first line of a file; never printed.
bool readPassphrase(const std::string& file, const char* prompt, std::string* passphrase) {
    // Both ways of reading rely on this: the terminal loop appends, and a failed read should not
    // leave an earlier passphrase behind.
    passphrase->clear();
    if (!file.empty()) {
        std::ifstream in(file);
        // An empty file fails here, but a file whose first line is blank succeeds with an empty
        // passphrase.
        if (!in || !std::getline(in, *passphrase)) return false;
        // getline drops only the '\n', so a file with CRLF line ends would otherwise give a
        // passphrase with a stray '\r' at its end.
        if (!passphrase->empty() && passphrase->back() == '\r') passphrase->pop_back();
        return true;
    }
    // Opening the terminal itself keeps the prompt working when standard input or output is
    // redirected; without a controlling terminal the open fails.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) return false;
    termios saved{};
    const bool terminal = ::tcgetattr(tty, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        // Only the echo is switched off. Line editing stays as it was, and TCSAFLUSH discards
        // anything typed before the switch.
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    if (::write(tty, prompt, std::strlen(prompt)) < 0) {
        // The prompt is a courtesy; the answer is what counts.
    }
    // The newline ends the loop without being stored; end of input or a failed read ends it too.
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n') passphrase->push_back(c);
    if (terminal) ::tcsetattr(tty, TCSAFLUSH, &saved);
    // The user's Enter was not echoed, so the cursor is moved off the prompt's line here.
    if (::write(tty, "\n", 1) < 0) {
        // As above.
    }
    ::close(tty);
    return true;
}

}  // namespace

int signCommand(const Options& o) {
    const std::vector<std::string>& args = o.archiveArguments;
    audit::SignRequest request;
    std::string passphraseFile;
    bool haveMeaning = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--meaning" && hasValue) {
            request.meaning = args[++i];
            haveMeaning = true;
        } else if (a == "--comment" && hasValue) {
            request.comment = args[++i];
        } else if (a == "--reason" && hasValue) {
            // Replaces whatever connectAudit stored, so a reason among sign's own arguments wins.
            auditReason = AuditReason{"sign", args[++i]};
        } else if (a == "--passphrase-file" && hasValue) {
            passphraseFile = args[++i];
        } else if (request.reportPath.empty() && !a.empty() && a[0] != '-') {
            // The first word without a dash is the report; a second one falls through to the usage
            // error.
            request.reportPath = a;
        } else {
            return usageError("sign: unexpected " + a);
        }
    }
    if (request.reportPath.empty() || !haveMeaning)
        return usageError("sign needs REPORT.pdf and --meaning M");
    // The action tells whether a reason was given for signing, by either route: connectAudit or
    // the loop above.
    if (audit::reasonRequired("sign") && auditReason.action != "sign") {
        return usageError("sign: local.ini asks for a --reason");
    }
    std::string error;
    // The first signing also makes the key. A passphrase typed for a new key is asked for twice,
    // as a typing slip would otherwise go unnoticed; one from a file is read once.
    if (!audit::keyExists()) {
        std::string again;
        if (!readPassphrase(passphraseFile, "New passphrase for your signing key: ", &request.passphrase) ||
            (passphraseFile.empty() && !readPassphrase("", "The same passphrase again: ", &again))) {
            say("sign: no passphrase could be read");
            return EXIT_FAILED;
        }
        // With a passphrase file, `again` was never filled, so comparing it would refuse every
        // non-empty passphrase.
        if (passphraseFile.empty() && again != request.passphrase) {
            say("sign: the two passphrases differ; no key was made");
            return EXIT_FAILED;
        }
        if (!audit::createKey(request.passphrase, &error)) {
            say("sign: " + error);
            return EXIT_FAILED;
        }
        // Said on standard error, leaving standard output to the signature line. Signing then goes
        // on with the passphrase just read.
        std::fprintf(stderr, "meltrix-cli: a new signing key is in %s\n", audit::keyPath().c_str());
    } else if (!readPassphrase(passphraseFile, "Passphrase of your signing key: ", &request.passphrase)) {
        say("sign: no passphrase could be read");
        return EXIT_FAILED;
    }
    audit::SignatureRecord made;
    // The outcome is kept rather than acted on at once, so that the passphrase is overwritten
    // whether or not signing succeeded.
    const bool signedIt = audit::signReport(request, &made, &error);
    std::fill(request.passphrase.begin(), request.passphrase.end(), '\0');
    if (!signedIt) {
        say("sign: " + error);
        return EXIT_FAILED;
    }
    std::printf("signature %d (%s) by %s added to %s\n", made.number, made.meaning.c_str(),
                made.osUser.c_str(), request.reportPath.c_str());
    return EXIT_DONE;
}

int verifyReportCommand(const Options& o) {
    const std::vector<std::string>& args = o.archiveArguments;
    if (args.empty() || args.size() > 2) return usageError("verify needs REPORT.pdf [DATAFILE]");
    const audit::ReportCheck check = audit::verifyReport(args[0], args.size() > 1 ? args[1] : std::string());
    // The signatures are listed before the verdict, so they appear for a report that fails as
    // well; only the exit code and the last line tell whether they hold.
    for (const audit::SignatureRecord& s : check.signatures) {
        std::printf("signature %d: %s by %s (%s) at %s%s%s\n", s.number, s.meaning.c_str(),
                    s.fullName.c_str(), s.osUser.c_str(), s.atUtc.c_str(), s.comment.empty() ? "" : ": ",
                    s.comment.c_str());
    }
    if (!check.ok) {
        say("verify: " + args[0] + ": " + check.reason);
        return EXIT_FAILED;
    }
    // The data file is mentioned only when one was given, since without it the records were not
    // compared.
    std::printf("%s: every signature holds, nothing changed since%s\n", args[0].c_str(),
                args.size() > 1 ? "; the data file holds the records reported" : "");
    return EXIT_DONE;
}

}  // namespace cli
