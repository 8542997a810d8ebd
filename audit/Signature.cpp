/*
 * Signs PDF reports with the user's Ed25519 key and checks such signatures again. Each signature
 * is an incremental update appended to the PDF, holding an extra page with a readable block and
 * the signed record, so the bytes before it stay as they were. signReport verifies the report,
 * opens the key, fills and signs a record, stores it in the archive's database and then writes the
 * file. verifyReport peels the updates off from the newest to the oldest, rebuilds each with
 * buildUpdate and then asks the database about key owners and lost signatures. Both directions
 * share canonical, signatureLines and buildUpdate, so a change to their output makes reports
 * signed earlier fail.
 */
#include "audit/Signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

#include "archive/Archive.h"
#include "archive/Recordings.h"
#include "audit/Audit.h"
#include "data/Hooks.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "local/Local.h"
#include "platform/AtomicFile.h"
#include "platform/Hash.h"
#include "platform/Ini.h"
#include "platform/PdfDocument.h"
#include "platform/Ui.h"
#include "state/AuditNote.h"

namespace audit {

namespace {

// Searched for by lastSignature after a line feed. The leading % makes the line a comment to PDF
// readers. With another text here, reports signed before would look unsigned.
constexpr const char* updateMarker = "%Meltrix signature ";
// Counted in bytes, as std::string::size gives it, so a letter that takes two bytes in UTF-8
// counts twice. createKey alone applies it; loadKey takes whatever opens the file.
constexpr std::size_t minPassphrase = 8;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// The result is false in every case, so callers can write "return fail(...)" or "exec() ||
// fail(...)". A null error is allowed and drops the text.
bool fail(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
    return false;
}

// Lower case matters: the public key in this form is part of the signed text, and buildUpdate's
// output is compared byte for byte. The byte 0x4f becomes "4f".
std::string hex(const unsigned char* bytes, std::size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Reverses hex and also takes capital digits. An odd length is refused before the output is
// touched, while a bad digit leaves the bytes decoded so far in it. Empty text succeeds with no
// bytes, which is why signatureValid tests the sizes as well.
bool unhex(const std::string& text, std::string* bytes) {
    if (text.size() % 2 != 0) return false;
    bytes->clear();
    const auto value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // "4f" gives 4 * 16 + 15 = 79.
        bytes->push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

// Binary mode, because hashes, offsets and the comparison of updates are all taken over exactly
// these bytes.
bool readFile(const std::string& path, std::string* bytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, path + ": cannot be read");
    std::ostringstream all;
    all << in.rdbuf();
    *bytes = all.str();
    return true;
}

// 32 raw bytes as 64 hex digits, the form the record and the audit_signer table hold. Empty on
// failure, which signReport tests before it registers the key.
std::string rawPublicKey(EVP_PKEY* key) {
    unsigned char raw[32];
    std::size_t size = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key, raw, &size) != 1) return {};
    return hex(raw, size);
}

Key loadKey(const std::string& passphrase, std::string* error) {
    FILE* file = std::fopen(keyPath().c_str(), "rb");
    if (file == nullptr) {
        fail(error, textOr("SignNoKey"));
        return nullptr;
    }
    // The passphrase goes to OpenSSL only; a wrong one gives no key.
    std::string copy = passphrase;
    // With no callback given, OpenSSL takes the last argument as a zero-terminated passphrase. It
    // wants a pointer to non-const, hence the copy.
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, copy.data());
    std::fill(copy.begin(), copy.end(), '\0');
    std::fclose(file);
    // A key of another type is refused with the same message as a wrong passphrase, since
    // signatureValid accepts Ed25519 only. EVP_PKEY_free takes null, so one branch serves both
    // cases.
    if (key == nullptr || EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        fail(error, textOr("SignWrongPassphrase"));
        return nullptr;
    }
    return Key(key);
}

// Returns the 64-byte signature as 128 hex digits, or an empty string when any OpenSSL step fails.
std::string sign(EVP_PKEY* key, const std::string& message) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char out[64];
    std::size_t size = sizeof out;
    // The digest argument has to stay null: Ed25519 does its own hashing and takes the message in
    // a single call, with no separate update step.
    const bool ok = ctx != nullptr && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                    EVP_DigestSign(ctx, out, &size, reinterpret_cast<const unsigned char*>(message.data()),
                                   message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok ? hex(out, size) : std::string();
}

// Checks the record against the public key it carries itself, so success says only that the holder
// of that key signed this text. Whose key it is, verifyReport finds out through keyOwner. The
// message is rebuilt with canonical, which leaves the signature field out.
bool signatureValid(const SignatureRecord& r) {
    std::string raw, sig;
    if (!unhex(r.publicKey, &raw) || raw.size() != 32 || !unhex(r.signature, &sig) || sig.size() != 64) {
        return false;
    }
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    if (key == nullptr) return false;
    const std::string message = canonical(r);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok =
        ctx != nullptr && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                         reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}

// Whole seconds with a closing Z, like 2027-01-04T13:25:00Z. signReport signs this text as it is,
// so it is never reformatted when a report is checked.
std::string nowUtc() {
    char text[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// ---- the PDF --------------------------------------------------------------------------------------

// The last "startxref" of `pdf` and what its trailer says.
struct Tail {
    // The defaults fail the test at the end of readTail. root and info are object numbers, and 0
    // means that the trailer names none.
    long long startxref = -1;
    int size = 0;
    int root = 0;
    int info = 0;
};

// atoi skips blanks and stops at the first character that is no digit, so "/Root 12 0 R" gives 12.
// A missing key gives 0, which callers treat as absent because the numbers they look for start at
// 1.
int intAfter(const std::string& text, const std::string& key, std::size_t from = 0) {
    const std::size_t at = text.find(key, from);
    if (at == std::string::npos) return 0;
    return std::atoi(text.c_str() + at + key.size());
}

// Searches backwards, so in a signed report it finds the trailer of the newest update. A PDF
// without the word "trailer" before its last startxref is refused, because the update needs /Size
// and /Root from there.
bool readTail(const std::string& pdf, Tail* tail) {
    const std::size_t sx = pdf.rfind("startxref");
    if (sx == std::string::npos) return false;
    // 9 is the length of "startxref"; atoll skips the line break that follows it.
    tail->startxref = std::atoll(pdf.c_str() + sx + 9);
    const std::size_t tr = pdf.rfind("trailer", sx);
    if (tr == std::string::npos) return false;
    const std::string trailer = pdf.substr(tr, sx - tr);
    tail->size = intAfter(trailer, "/Size");
    tail->root = intAfter(trailer, "/Root");
    tail->info = intAfter(trailer, "/Info");
    // /Info is left out of the test because a PDF may do without it; buildUpdate then writes none
    // either.
    return tail->startxref > 0 && tail->size > 0 && tail->root > 0;
}

// The newest definition of object `number`, from "N 0 obj" to "endobj".
std::string objectText(const std::string& pdf, int number) {
    // The line feed in front keeps object 2 from matching inside "12 0 obj". Searching from the
    // end finds the definition of the latest update, which replaces the earlier ones; the page
    // tree is defined anew by each signature.
    const std::string head = "\n" + std::to_string(number) + " 0 obj";
    const std::size_t at = pdf.rfind(head);
    if (at == std::string::npos) return {};
    const std::size_t end = pdf.find("endobj", at);
    if (end == std::string::npos) return {};
    return pdf.substr(at + head.size(), end - at - head.size());
}

// Latin-1 text in a PDF string, the characters the standard fonts cannot show as '?'.
std::string pdfString(const std::string& utf8) {
    // Control characters become blanks, and a character beyond the Basic Multilingual Plane
    // becomes two '?', one for each half of its UTF-16 pair.
    const QString text = QString::fromStdString(utf8);
    std::string out = "(";
    for (QChar c : text) {
        const ushort u = c.unicode();
        char b = u < 0x20 ? ' ' : u > 0xff ? '?' : static_cast<char>(u);
        // Parentheses and backslashes delimit or escape in a PDF string, so they get a backslash:
        // a(b is written as (a\(b).
        if (b == '(' || b == ')' || b == '\\') out += '\\';
        out += b;
    }
    return out + ")";
}

// Cuts at a fixed count of UTF-16 units and not at word ends: 200 characters at width 86 give
// pieces of 86, 86 and 28. An empty line still gives one empty piece, so it keeps its place in the
// block.
std::vector<std::string> wrapped(const std::string& line, std::size_t width) {
    std::vector<std::string> out;
    const QString text = QString::fromStdString(line);
    for (qsizetype at = 0; at < text.size() || out.empty(); at += static_cast<qsizetype>(width)) {
        out.push_back(text.mid(at, static_cast<qsizetype>(width)).toStdString());
    }
    return out;
}

// The update that signature `record` appends to `before`: a page with the visible block, the
// page tree with it, the signed record, and their cross-reference section. A function of its
// inputs alone, so that a check can build it again and compare every byte.
bool buildUpdate(const std::string& before, const SignatureRecord& record, std::string* update,
                 std::string* error) {
    Tail tail;
    if (!readTail(before, &tail)) return fail(error, textOr("SignNotOurPdf"));
    // The trailer names the catalog, and the catalog names the root of the page tree. intAfter
    // gives 0 if either step finds nothing, and the test below refuses that.
    const int pages = intAfter(objectText(before, tail.root), "/Pages");
    std::string pagesText = objectText(before, pages);
    // The bracket that closes the /Kids array, where the new page goes in as the last one. Without
    // /Kids the inner search gives npos, and a search from there gives npos too.
    const std::size_t kidsEnd = pagesText.find(']', pagesText.find("/Kids"));
    if (pages <= 0 || pagesText.find("/Kids") == std::string::npos || kidsEnd == std::string::npos ||
        pagesText.find("/Count") == std::string::npos) {
        return fail(error, textOr("SignNotOurPdf"));
    }
    const int count = intAfter(pagesText, "/Count");
    // A4 in points, used when the report names no page size in this form. Otherwise the first
    // /MediaBox in the file is taken, so the signature page has the same size as that page.
    std::string mediaBox = "[0 0 595 842]";
    if (const std::size_t mb = before.find("/MediaBox ["); mb != std::string::npos) {
        // From the opening bracket, 10 characters after the slash, up to and including the closing
        // one.
        mediaBox = before.substr(mb + 10, before.find(']', mb) - mb - 9);
    }
    // /Size is one more than the highest object number in use, so it is the first free one. With
    // /Size 20 the new objects are 20 to 23, and the new trailer says /Size 24.
    const int font = tail.size, content = font + 1, page = font + 2, sig = font + 3;
    std::string text = "BT\n/F1 13 Tf\n56 780 Td\n16 TL\n";
    bool first = true;
    // signatureLines takes the captions from the record and not from the current language.
    // Otherwise a check on a PC set to another language would build different bytes and report a
    // change.
    for (const std::string& line : signatureLines(record)) {
        for (const std::string& piece : wrapped(line, 86)) {
            // The first piece is the title in 13 points. T* then moves down a line, and since the
            // ' operator moves down before it shows its text, a blank line of 12 points separates
            // the title from the rest.
            text += pdfString(piece) + (first ? " Tj\n/F1 9 Tf\n12 TL\nT*\n" : " '\n");
            first = false;
        }
    }
    text += "ET\n";

    // The update begins with this line feed. lastSignature returns its position as the start, so
    // cutting there gives back exactly the bytes that were signed.
    std::string out = "\n";
    out += updateMarker + std::to_string(record.number) + "\n";
    std::vector<std::pair<int, std::size_t>> offsets;
    const auto object = [&](int number, const std::string& body) {
        // Offsets in a cross-reference table count from the start of the whole file, hence
        // before.size(). The offset has to be noted before the object's text is appended.
        offsets.push_back({number, before.size() + out.size()});
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    object(font, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    // /Length counts the bytes between "stream" with its line feed and "endstream", including the
    // line feed that closes the text.
    object(content, "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "endstream");
    object(page, "<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox " + mediaBox +
                     " /Contents " + std::to_string(content) + " 0 R /Resources << /Font << /F1 " +
                     std::to_string(font) + " 0 R >> >> >>");
    // kidsEnd was found in the unchanged text, so this insertion comes first. /Count is searched
    // for afterwards because it moves when it stands behind the array.
    pagesText.insert(kidsEnd, std::to_string(page) + " 0 R\n");
    const std::size_t countAt = pagesText.find("/Count");
    // 6 is the length of "/Count". The blanks and digits after it are replaced with the number, so
    // "/Count 3" becomes "/Count 4" and a line feed.
    const std::size_t countEnd = pagesText.find_first_not_of(" 0123456789", countAt + 6);
    pagesText.replace(countAt, countEnd - countAt, "/Count " + std::to_string(count + 1) + "\n");
    // The page tree keeps its object number, and the newer cross-reference section makes this
    // definition the valid one. The leading line breaks go because object writes its own; they
    // would otherwise pile up with every signature.
    object(pages, pagesText.substr(pagesText.find_first_not_of("\r\n")));
    // Written as hex, so that nothing in a signer's comment, such as '>' or "startxref", can end
    // the string early or be found by the searches in lastSignature and readTail.
    const std::string recordBytes = canonical(record);
    object(sig, "<< /Type /MeltrixSignature /Number " + std::to_string(record.number) + " /Record <" +
                    hex(reinterpret_cast<const unsigned char*>(recordBytes.data()), recordBytes.size()) +
                    "> /Signature <" + record.signature + "> >>");
    // A cross-reference section lists runs of consecutive numbers in ascending order, but the page
    // tree was written between new objects and has a lower number. With page tree 2 and new
    // objects 20 to 23 the runs are "2 1" and "20 4".
    std::sort(offsets.begin(), offsets.end());
    const std::size_t xref = before.size() + out.size();
    out += "xref\n";
    for (std::size_t i = 0; i < offsets.size();) {
        std::size_t j = i;
        while (j + 1 < offsets.size() && offsets[j + 1].first == offsets[j].first + 1) ++j;
        out += std::to_string(offsets[i].first) + " " + std::to_string(j - i + 1) + "\n";
        for (std::size_t k = i; k <= j; ++k) {
            char entry[32];
            // The PDF format fixes each entry at 20 bytes: ten digits, a blank, five digits, a
            // blank, the letter, a blank and the line feed.
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[k].second);
            out += entry;
        }
        i = j + 1;
    }
    out += "trailer\n<< /Size " + std::to_string(sig + 1) + " /Root " + std::to_string(tail.root) + " 0 R";
    if (tail.info > 0) out += " /Info " + std::to_string(tail.info) + " 0 R";
    // /Prev leads readers to the earlier cross-reference section for the objects this update
    // leaves alone. The startxref written here is the one readTail finds for the next signature.
    out += " /Prev " + std::to_string(tail.startxref) + " /MeltrixSignature " + std::to_string(sig) +
           " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    *update = out;
    return true;
}

bool parseRecord(const std::string& text, SignatureRecord* r) {
    // Reads back what canonical wrote. The first line names the format, and a record that starts
    // differently is refused.
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "meltrix-signature-1") return false;
    // Each field is "name=length:value\n"; the length covers line breaks inside a comment.
    std::size_t at = line.size() + 1;
    while (at < text.size()) {
        const std::size_t eq = text.find('=', at), colon = text.find(':', eq);
        if (eq == std::string::npos || colon == std::string::npos) return false;
        const std::string name = text.substr(at, eq - at);
        // For "number=1:2" and its line feed, eq is 6 and colon is 8, the length is 1 and the
        // value "2". The next field starts at 8 + 1 + 1 + 1 = 11, the last 1 being the line feed.
        const std::size_t length = static_cast<std::size_t>(std::atoll(text.c_str() + eq + 1));
        if (colon + 1 + length > text.size()) return false;
        const std::string value = text.substr(colon + 1, length);
        at = colon + 1 + length + 1;
        // An unknown name is skipped here, but the report does not pass with it: canonical would
        // not write that field again, so the update rebuilt in verifyReport differs.
        if (name == "number")
            r->number = std::atoi(value.c_str());
        else if (name == "signed_sha256")
            r->signedSha256 = value;
        else if (name == "report_sha256")
            r->reportSha256 = value;
        else if (name == "os_user")
            r->osUser = value;
        else if (name == "full_name")
            r->fullName = value;
        else if (name == "meaning")
            r->meaning = value;
        else if (name == "at_utc")
            r->atUtc = value;
        else if (name == "utc_offset")
            r->utcOffset = value;
        else if (name == "comment")
            r->comment = value;
        else if (name == "data_sha256")
            r->dataSha256 = value;
        else if (name == "records_hash")
            r->recordsHash = value;
        else if (name == "labels")
            r->labels = value;
        else if (name == "public_key")
            r->publicKey = value;
    }
    return true;
}

// The newest signature's update in `pdf`: where it starts and its record; false when none.
bool lastSignature(const std::string& pdf, std::size_t* start, SignatureRecord* r) {
    // Points at the line feed before the marker, the first byte buildUpdate writes. A marker
    // without a readable record gives false, just like a PDF with no signature.
    const std::size_t marker = pdf.rfind(std::string("\n") + updateMarker);
    if (marker == std::string::npos) return false;
    *start = marker;
    const std::size_t rec = pdf.find("/Record <", marker);
    const std::size_t sig = pdf.find("/Signature <", marker);
    if (rec == std::string::npos || sig == std::string::npos) return false;
    std::string recordText;
    if (!unhex(pdf.substr(rec + 9, pdf.find('>', rec) - rec - 9), &recordText)) return false;
    *r = SignatureRecord{};
    if (!parseRecord(recordText, r)) return false;
    // The signature stands beside the record because it is made over the record's text and cannot
    // be part of it. 12 is the length of "/Signature <", as 9 above is that of "/Record <".
    r->signature = pdf.substr(sig + 12, pdf.find('>', sig) - sig - 12);
    return true;
}

// ---- the archive ----------------------------------------------------------------------------------

bool registerKey(const std::string& publicKey, std::string* error) {
    // Ties a key to the OS account that first used it. verifyReport compares that account with the
    // one the record names, so a signature whose key has no row here fails.
    QSqlDatabase db = archive::database(error);
    if (!db.isValid() || !db.isOpen() || !ensureSchema(db, error)) return false;
    const Identity who = whoAmI();
    const std::string fingerprint = keyFingerprint(publicKey);
    QSqlQuery known(db);
    known.prepare("SELECT os_user FROM audit_signer WHERE fingerprint = ?");
    known.addBindValue(QString::fromStdString(fingerprint));
    if (!known.exec()) return fail(error, known.lastError().text().toStdString());
    // The first registration stands. That lets createKey and signReport both call this without
    // adding a second row.
    if (known.next()) return true;
    QSqlQuery insert(db);
    insert.prepare(
        "INSERT INTO audit_signer (fingerprint, os_user, full_name, public_key, registered_at) VALUES (?, ?, "
        "?, ?, ?)");
    // The values are bound by position, so their order has to follow the column list above.
    for (const std::string& value : {fingerprint, who.osUser, who.fullName, publicKey, nowUtc()}) {
        insert.addBindValue(QString::fromStdString(value));
    }
    return insert.exec() || fail(error, insert.lastError().text().toStdString());
}

// Who registered the key: its OS account, empty when no one did.
bool keyOwner(const std::string& fingerprint, std::string* owner, std::string* error) {
    // A key no one registered is no failure: the result is true and owner is empty. False means
    // that the database could not be asked, with the cause in error.
    QSqlDatabase db = archive::database(error);
    if (!db.isValid() || !db.isOpen() || !ensureSchema(db, error)) return false;
    QSqlQuery query(db);
    query.prepare("SELECT os_user FROM audit_signer WHERE fingerprint = ?");
    query.addBindValue(QString::fromStdString(fingerprint));
    if (!query.exec()) return fail(error, query.lastError().text().toStdString());
    *owner = query.next() ? query.value(0).toString().toStdString() : std::string();
    return true;
}

bool keepSignature(const SignatureRecord& r, const std::string& reportSha256After, std::string* error) {
    QSqlDatabase db = archive::database(error);
    if (!db.isValid() || !db.isOpen() || !ensureSchema(db, error)) return false;
    QSqlQuery insert(db);
    insert.prepare(
        "INSERT INTO audit_signature (report_sha256, signed_sha256, signature_number, fingerprint, os_user,"
        " full_name, meaning, at_utc, comment, data_sha256, signature) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?)");
    // The column report_sha256 gets the hash of the file after this signature, and not
    // r.reportSha256, which stands for the report before its first signature. signed_sha256 is the
    // file before this signature, the value removedSignature searches by.
    insert.addBindValue(QString::fromStdString(reportSha256After));
    insert.addBindValue(QString::fromStdString(r.signedSha256));
    insert.addBindValue(r.number);
    for (const std::string& value : {keyFingerprint(r.publicKey), r.osUser, r.fullName, r.meaning, r.atUtc,
                                     r.comment, r.dataSha256, r.signature}) {
        insert.addBindValue(QString::fromStdString(value));
    }
    return insert.exec() || fail(error, insert.lastError().text().toStdString());
}

// A signature the archive holds over exactly these bytes: this file lost it.
bool removedSignature(const std::string& sha256, SignatureRecord* removed, bool* found, std::string* error) {
    // Each stored signature names the hash of the file it was added to. If a report signed twice
    // is cut back to its first signature, its hash equals signed_sha256 of number 2, and that row
    // is found. Just the fields needed for the message are filled in.
    QSqlDatabase db = archive::database(error);
    if (!db.isValid() || !db.isOpen() || !ensureSchema(db, error)) return false;
    QSqlQuery query(db);
    query.prepare(
        "SELECT signature_number, os_user, meaning, at_utc FROM audit_signature WHERE signed_sha256 = ?"
        " ORDER BY signature_number");
    query.addBindValue(QString::fromStdString(sha256));
    if (!query.exec()) return fail(error, query.lastError().text().toStdString());
    *found = query.next();
    if (*found) {
        removed->number = query.value(0).toInt();
        removed->osUser = query.value(1).toString().toStdString();
        removed->meaning = query.value(2).toString().toStdString();
        removed->atUtc = query.value(3).toString().toStdString();
    }
    return true;
}

// What the report was made from, as its entry in the audit trail says.
void reportSource(const std::string& reportSha256, SignatureRecord* r) {
    // Fills recordsHash and dataSha256 from the trail entry whose details name this report's hash.
    // With no such entry, or when the trail cannot be read, both stay empty and signing goes on; a
    // later check against a data file then ends with SignNoDataNamed.
    std::vector<Entry> entries;
    std::string error;
    if (!list({"", "", action::report}, &entries, &error)) return;
    for (const Entry& e : entries) {
        // The loop does not stop at a match, so with several entries for the same report the last
        // one in the list decides.
        if (e.details.find("report-sha256=" + reportSha256) == std::string::npos) continue;
        r->recordsHash = e.recordingSha256;
        const std::size_t at = e.details.find("data-sha256=");
        // 12 is the length of "data-sha256=" and 64 that of a SHA-256 in hex. A value cut short is
        // dropped, so that it is not signed as a hash.
        if (at != std::string::npos) r->dataSha256 = e.details.substr(at + 12, 64);
        if (r->dataSha256.size() != 64) r->dataSha256.clear();
    }
}

}  // namespace

// The exact text that is signed, and that buildUpdate embeds. Names, order and first line are
// fixed: changing any of them invalidates signatures already made, and a new field also needs its
// branch in parseRecord. The signature itself is left out. Number 1 is written as number=1:1 and a
// line feed.
std::string canonical(const SignatureRecord& r) {
    std::string out = "meltrix-signature-1\n";
    const auto field = [&out](const char* name, const std::string& value) {
        appendCanonicalField(out, name, value);
    };
    field("number", std::to_string(r.number));
    field("signed_sha256", r.signedSha256);
    field("report_sha256", r.reportSha256);
    field("os_user", r.osUser);
    field("full_name", r.fullName);
    field("meaning", r.meaning);
    field("at_utc", r.atUtc);
    field("utc_offset", r.utcOffset);
    field("comment", r.comment);
    field("data_sha256", r.dataSha256);
    field("records_hash", r.recordsHash);
    field("labels", r.labels);
    field("public_key", r.publicKey);
    return out;
}

// Hashes the raw key bytes and not their hex text, so the case of the digits makes no difference.
// Text that is not hex gives an empty fingerprint.
std::string keyFingerprint(const std::string& publicKeyHex) {
    std::string raw;
    if (!unhex(publicKeyHex, &raw)) return {};
    return ui::Sha256Hex(raw);
}

std::string keyPath() {
    return ui::UserConfigDir() + "/signing-key.pem";
}

// Tells whether something lies at that path, not whether it is a usable key; that shows when
// loadKey opens it.
bool keyExists() {
    struct stat st {};
    return ::stat(keyPath().c_str(), &st) == 0;
}

// Makes the key, encrypts it, writes it as PEM and registers its public half. An existing key file
// is refused and not replaced, and this is tested before anything is generated.
bool createKey(const std::string& passphrase, std::string* error) {
    if (passphrase.size() < minPassphrase) return fail(error, textOr("SignPassphraseShort"));
    if (keyExists()) return fail(error, keyPath() + ": " + textOr("SignKeyExists"));
    EVP_PKEY* made = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    const bool generated =
        ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &made) == 1;
    EVP_PKEY_CTX_free(ctx);
    // Takes ownership before the result is tested, so each return from here on frees the key;
    // after a failure it may simply hold null.
    Key key(made);
    if (!generated) return fail(error, "the key could not be made");
    // PKCS#8 with AES-256-CBC, its key from the passphrase by scrypt (N = 2^14, r = 8, p = 1, as openssl
    // pkcs8 -scrypt).
    PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key.get());
    X509_ALGOR* pbe = PKCS5_pbe2_set_scrypt(EVP_aes_256_cbc(), nullptr, 0, nullptr, 1 << 14, 8, 1);
    // On success the encrypted structure takes over pbe, so pbe is freed in the failure branch
    // alone. info is only read, and is freed either way.
    X509_SIG* encrypted =
        info != nullptr && pbe != nullptr
            ? PKCS8_set0_pbe(passphrase.c_str(), static_cast<int>(passphrase.size()), info, pbe)
            : nullptr;
    PKCS8_PRIV_KEY_INFO_free(info);
    if (encrypted == nullptr) {
        X509_ALGOR_free(pbe);
        return fail(error, "the key could not be encrypted");
    }
    BIO* bio = BIO_new(BIO_s_mem());
    const bool pem = bio != nullptr && PEM_write_bio_PKCS8(bio, encrypted) == 1;
    X509_SIG_free(encrypted);
    std::string text;
    if (pem) {
        char* data = nullptr;
        // The pointer leads into the BIO's own memory, so the text has to be copied out before
        // BIO_free.
        const long size = BIO_get_mem_data(bio, &data);
        text.assign(data, static_cast<std::size_t>(size));
    }
    BIO_free(bio);
    if (!pem) return fail(error, "the key could not be written");
    ::mkdir(ui::UserConfigDir().c_str(), 0700);
    // The mask keeps group and others out from the moment the file is created, and not just after
    // the chmod below. It applies to the whole process, so it is put back before the outcome is
    // looked at.
    const mode_t before = ::umask(0077);
    const atomicfile::Outcome outcome = atomicfile::writeText(keyPath(), text);
    ::umask(before);
    if (!outcome) return fail(error, keyPath() + ": " + textOr("SignKeyNotWritten"));
    ::chmod(keyPath().c_str(), 0600);
    // If this fails, the key file is already in place. signReport registers the key again before
    // each signature, so the key can still be used once the database answers.
    return registerKey(rawPublicKey(key.get()), error);
}

// The meanings a signer may choose from. The user's file is read second, and its list replaces the
// one from local.ini as a whole; the two are not merged. "Reviewed, ,Approved" gives two meanings,
// since blank items are dropped, and an empty result falls back to the defaults.
std::vector<std::string> signatureMeanings() {
    std::vector<std::string> meanings;
    for (const std::string& path : {local.localIniPath, local.userIniPath}) {
        if (path.empty()) continue;
        ini::IniFile file;
        if (!file.readFromFile(path)) continue;
        const std::string* value = file.rawValue("Audit", "Meanings");
        if (value == nullptr) continue;
        meanings.clear();
        std::stringstream words(*value);
        std::string word;
        while (std::getline(words, word, ',')) {
            word = trimmed(word);
            if (!word.empty()) meanings.push_back(word);
        }
    }
    if (meanings.empty()) meanings = {"Reviewed", "Approved"};
    return meanings;
}

// The order is part of the format: records hold the caption texts by position, and signatureLines
// picks them by index 0 to 10. Moving an entry would put captions on the wrong lines.
const char* const blockLabels[] = {"SignBlockTitle",  "SignBlockSigner",  "SignBlockTime",
                                   "SignBlockOffset", "SignBlockMeaning", "SignBlockComment",
                                   "SignBlockSigned", "SignBlockData",    "SignBlockRecords",
                                   "SignBlockKey",    "SignBlockCheck"};

std::string blockLabelsText() {
    std::string out;
    for (const char* key : blockLabels) {
        std::string text = textOr(key);
        // The bar separates the captions in the record, so one inside a caption would shift all
        // those after it.
        std::replace(text.begin(), text.end(), '|', '/');
        out += (out.empty() ? "" : "|") + text;
    }
    return out;
}

// The text of the visible block. buildUpdate draws it again at every check, so a changed word,
// indent or order of lines here makes reports signed before fail as changed.
std::vector<std::string> signatureLines(const SignatureRecord& r) {
    // The captions the signer saw, so that the block reads the same in every checker's language.
    std::vector<std::string> label;
    std::stringstream parts(r.labels);
    for (std::string part; std::getline(parts, part, '|');) label.push_back(part);
    // A record with fewer captions gets empty ones, so the fixed indices below stay within the
    // vector.
    label.resize(std::size(blockLabels));
    std::vector<std::string> lines = {
        label[0] + " " + std::to_string(r.number) + ": " + r.meaning,
        label[1] + " " + r.fullName + " (" + r.osUser + ")",
        label[2] + " " + r.atUtc + " (UTC; " + label[3] + " " + r.utcOffset + ")",
        label[4] + " " + r.meaning,
    };
    std::istringstream comment(r.comment);
    std::string line;
    bool firstLine = true;
    // The first line of the comment carries the caption and further ones are indented by two
    // blanks. An empty comment adds no line at all.
    while (std::getline(comment, line)) {
        lines.push_back((firstLine ? label[5] + " " : std::string("  ")) + line);
        firstLine = false;
    }
    // Each hash whole on a line of its own under its caption, as sha256sum prints it.
    const auto hashLine = [&lines](const std::string& caption, const std::string& hash) {
        lines.push_back(caption);
        lines.push_back("    " + hash);
    };
    hashLine(label[6], r.signedSha256);
    if (!r.dataSha256.empty()) hashLine(label[7], r.dataSha256);
    if (!r.recordsHash.empty()) hashLine(label[8], r.recordsHash);
    hashLine(label[9], keyFingerprint(r.publicKey));
    lines.push_back(label[10]);
    return lines;
}

// Adds one signature to the report at request.reportPath. Steps that can refuse come first: the
// meaning, the check of the report, its trailer and the passphrase. The database is written next,
// then the file, and the audit entry last. made may be null.
bool signReport(const SignRequest& request, SignatureRecord* made, std::string* error) {
    const std::vector<std::string> meanings = signatureMeanings();
    if (std::find(meanings.begin(), meanings.end(), request.meaning) == meanings.end()) {
        std::string list;
        for (const std::string& m : meanings) list += (list.empty() ? "" : ", ") + m;
        return fail(error, textOr("SignMeaningUnknown") + " " + list);
    }
    // Before anything is touched: the report as it stands must pass, and the key must open.
    const ReportCheck check = verifyReport(request.reportPath, std::string());
    // A report that lost a signature is not signed again as if it never had one.
    if (!check.ok && (!check.signatures.empty() || check.removed)) return fail(error, check.reason);
    std::string before;
    if (!readFile(request.reportPath, &before, error)) return false;
    Tail tail;
    // buildUpdate would refuse such a file too, but only after the key had been opened and
    // registered.
    if (!readTail(before, &tail)) return fail(error, request.reportPath + ": " + textOr("SignNotOurPdf"));
    Key key = loadKey(request.passphrase, error);
    if (!key) return false;

    const Identity who = whoAmI();
    SignatureRecord r;
    r.number = static_cast<int>(check.signatures.size()) + 1;
    r.signedSha256 = ui::Sha256Hex(before);
    // All signatures of a report name the same original. For the first, reportSha256 and
    // signedSha256 are equal; the second signs the hash of the file with signature 1 in it, but
    // copies reportSha256 and the source hashes from signature 1.
    if (check.signatures.empty()) {
        r.reportSha256 = r.signedSha256;
        reportSource(r.reportSha256, &r);
    } else {
        r.reportSha256 = check.signatures.front().reportSha256;
        r.dataSha256 = check.signatures.front().dataSha256;
        r.recordsHash = check.signatures.front().recordsHash;
    }
    r.osUser = who.osUser;
    r.fullName = who.fullName;
    r.meaning = request.meaning;
    r.atUtc = nowUtc();
    r.utcOffset = ui::UtcOffsetText();
    r.comment = request.comment;
    r.labels = blockLabelsText();
    r.publicKey = rawPublicKey(key.get());
    // Has to come after every other field is set, the public key included, because canonical
    // covers them all. A field changed later would make signatureValid fail.
    r.signature = sign(key.get(), canonical(r));
    if (r.publicKey.empty() || r.signature.empty()) return fail(error, "the signature could not be made");
    if (!registerKey(r.publicKey, error)) return false;

    std::string update;
    if (!buildUpdate(before, r, &update, error)) return false;
    const std::string after = before + update;
    // The archive first: a signature it does not know would fail every check.
    if (!keepSignature(r, ui::Sha256Hex(after), error)) return false;
    const atomicfile::Outcome outcome = atomicfile::writeText(request.reportPath, after);
    if (!outcome) return fail(error, request.reportPath + ": " + textOr("SignReportNotWritten"));
    // Noted once the file is written, so the trail does not tell of a signature the report lacks.
    // report-sha256 is here the hash of the signed file.
    noteAudit({action::sign, "", r.recordsHash,
               "report=" + request.reportPath + "\nnumber=" + std::to_string(r.number) +
                   "\nmeaning=" + r.meaning + "\nsigned-sha256=" + r.signedSha256 +
                   "\nreport-sha256=" + ui::Sha256Hex(after) + "\nkey=" + keyFingerprint(r.publicKey) +
                   (r.comment.empty() ? "" : "\ncomment=" + r.comment)});
    if (made != nullptr) *made = r;
    return true;
}

// Checks in order the chain of updates, the numbers and key owners, signatures cut off the end,
// and the data file if dataPath is given. It stops at the first failure with the reason set; ok
// becomes true at the very end alone.
ReportCheck verifyReport(const std::string& reportPath, const std::string& dataPath) {
    ReportCheck check;
    std::string pdf;
    if (!readFile(reportPath, &pdf, &check.reason)) return check;
    const std::string whole = ui::Sha256Hex(pdf);
    // Newest first, each update built again from the bytes before it and compared byte for byte.
    std::string rest = pdf;
    std::vector<SignatureRecord> found;
    std::size_t start = 0;
    SignatureRecord r;
    // With two signatures the first turn checks number 2 and leaves the report with number 1; the
    // second turn checks that one and leaves the bare report, where the loop ends. Each turn
    // shortens rest.
    while (lastSignature(rest, &start, &r)) {
        const std::string n = textOr("SignBlockTitle") + " " + std::to_string(r.number);
        const std::string before = rest.substr(0, start);
        if (ui::Sha256Hex(before) != r.signedSha256) {
            check.reason = n + ": " + textOr("SignChangedBefore");
            return check;
        }
        if (!signatureValid(r)) {
            check.reason = n + ": " + textOr("SignInvalid");
            return check;
        }
        std::string update, ignored;
        // The signature covers the record and, through its hash, the bytes before the update, but
        // not the update's own page and tables. Rebuilding them covers those, and also anything
        // appended after the final %%EOF, since the comparison runs to the end of rest.
        if (!buildUpdate(before, r, &update, &ignored) || update != rest.substr(start)) {
            check.reason = n + ": " + textOr("SignChangedAfter");
            return check;
        }
        // Inserted at the front, so that found runs from the oldest signature to the newest and
        // index i belongs to number i + 1.
        found.insert(found.begin(), r);
        rest = before;
    }
    check.signatures = found;
    if (found.empty()) {
        check.reason = textOr("SignNone");
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        const SignatureRecord& s = found[i];
        const std::string n = textOr("SignBlockTitle") + " " + std::to_string(s.number);
        if (s.number != static_cast<int>(i + 1) || s.reportSha256 != found.front().reportSha256) {
            check.reason = n + ": " + textOr("SignOutOfOrder");
            return check;
        }
        // The first signature has to lie directly on the original report, so its two hashes must
        // agree.
        if (i == 0 && s.reportSha256 != s.signedSha256) {
            check.reason = n + ": " + textOr("SignChangedBefore");
            return check;
        }
        std::string owner;
        if (!keyOwner(keyFingerprint(s.publicKey), &owner, &check.reason)) return check;
        // A valid signature proves which key was used; this ties the key to the account the record
        // claims.
        if (owner.empty() || owner != s.osUser) {
            check.reason = n + ": " + textOr("SignKeyUnknown") + " " + s.osUser;
            return check;
        }
    }
    // A later signature the archive knows of, over exactly these bytes, was cut off this file.
    SignatureRecord removed;
    bool wasSigned = false;
    // Runs for a file with no signatures too, since all of them may have been cut off. That is why
    // the return for an empty list comes after it.
    if (!removedSignature(whole, &removed, &wasSigned, &check.reason)) return check;
    if (wasSigned) {
        check.removed = true;
        check.reason = textOr("SignBlockTitle") + " " + std::to_string(removed.number) + " (" +
                       removed.meaning + ", " + removed.osUser + ", " + removed.atUtc +
                       "): " + textOr("SignRemoved");
        return check;
    }
    if (found.empty()) return check;
    if (!dataPath.empty()) {
        const SignatureRecord& s = found.front();
        std::string sha256, error;
        if (!ui::FileSha256(dataPath, &sha256, &error)) {
            check.reason = dataPath + ": " + error;
            return check;
        }
        // The trail had no entry for this report when it was signed, so there is nothing to
        // compare the data file with.
        if (s.dataSha256.empty() && s.recordsHash.empty()) {
            check.reason = textOr("SignNoDataNamed");
            return check;
        }
        if (sha256 != s.dataSha256) {
            // Another file with the same records (saved again) still holds what was reported.
            AuditPause quiet;
            void (*archiveHook)() = nullptr;
            // Swaps null in for the archive hook, so that loading the file for comparison does not
            // call it. The result is kept in read so that the hook is put back before any return,
            // also when loading fails.
            std::swap(archiveHook, dataHooks.archiveRecords);
            const bool read = loadDataFile(dataPath, &error);
            std::swap(archiveHook, dataHooks.archiveRecords);
            if (!read) {
                check.reason = dataPath + ": " + error;
                return check;
            }
            // Compares the hash of the records, taken from the store after loading, with the one
            // signed. Without a records hash, differing bytes alone mean that the data differ.
            if (s.recordsHash.empty() || archive::contentHash(archive::recordsOfStore()) != s.recordsHash) {
                check.reason = dataPath + ": " + textOr("SignDataDiffers");
                return check;
            }
        }
    }
    check.ok = true;
    return check;
}

}  // namespace audit
