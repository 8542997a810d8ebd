#pragma once
// Signed reports. A signature is the signer (OS account and full name), its meaning (Reviewed,
// Approved, ...), the time, a comment and the data the report was made from, signed with the
// signer's own Ed25519 key over the SHA-256 of every byte of the report before it. Each one is
// appended to the PDF as an incremental update: a page with the visible signature block, the
// page tree that lists it, and the signed record; the earlier bytes stay as they were, so the
// first signature stays valid when the second is added. Every signature is also kept in the
// archive, so that a report cut back to before a signature is noticed.
//
// The private key lives in the user's config folder as PEM PKCS#8, encrypted (AES-256-CBC, key
// from the passphrase by scrypt); the passphrase is asked for at each signing and never kept.

#include <cstdint>
#include <string>
#include <vector>

namespace audit {

struct SignatureRecord {
    int number = 0;            // 1 for the first signature of the report
    std::string signedSha256;  // of every byte before this signature's update
    std::string reportSha256;  // of the report as written, before any signature
    std::string osUser;
    std::string fullName;
    std::string meaning;
    std::string atUtc;
    std::string utcOffset;
    std::string comment;
    std::string dataSha256;   // of the data file the report was made from; empty when none
    std::string recordsHash;  // of the records themselves (archive content hash)
    std::string labels;       // the block's captions in the signer's language, '|' between
    std::string publicKey;    // raw Ed25519 public key, hex
    std::string signature;    // Ed25519 over canonical(), hex
};
// The bytes a signature signs.
std::string canonical(const SignatureRecord& record);
// SHA-256 of the raw public key, hex: how a key is named.
std::string keyFingerprint(const std::string& publicKeyHex);

// The user's key file: $MELTRIX_CONFIG_DIR or ~/.config/meltrix, signing-key.pem.
std::string keyPath();
bool keyExists();
// Makes a new key pair, encrypted with `passphrase` (8 characters at least), and registers its
// public key in the archive for this OS account.
bool createKey(const std::string& passphrase, std::string* error);

// The meanings a signature may have: [Audit] Meanings of local.ini ("Reviewed, Approved" when none).
std::vector<std::string> signatureMeanings();

struct SignRequest {
    std::string reportPath;
    std::string meaning;
    std::string comment;
    std::string passphrase;
};
// Appends a signature to the report (written in place, atomically). A wrong passphrase, a meaning
// not in the list or a report that fails its own check signs nothing.
bool signReport(const SignRequest& request, SignatureRecord* made, std::string* error);

struct ReportCheck {
    bool ok = false;
    std::vector<SignatureRecord> signatures;  // in order
    std::string reason;                       // why not
    bool removed = false;                     // a signature the archive knows was cut off
};
// Every signature, that nothing was changed since the last one, that none was removed (the
// archive), and, with a data file, that it holds the records the report was made from.
ReportCheck verifyReport(const std::string& reportPath, const std::string& dataPath);

// The visible lines of a signature block.
std::vector<std::string> signatureLines(const SignatureRecord& record);

}  // namespace audit
