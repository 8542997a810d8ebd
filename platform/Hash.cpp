/*
 * Computes SHA-256 digests as lower-case hexadecimal through Qt, for bytes fed in pieces, a block
 * in memory or a whole file, and tells whether the locale measures in US units.
 */
#include "platform/Hash.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocale>

#include "platform/PdfDocument.h"
#include "platform/QtText.h"

namespace ui {

struct Sha256::State {
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
// Defined here because the unique_ptr needs the complete State to delete it.
Sha256::~Sha256() = default;

void Sha256::add(const char* bytes, std::size_t length) {
    state_->hash.addData(QByteArrayView(bytes, static_cast<qsizetype>(length)));
}

std::string Sha256::hex() const {
    return state_->hash.result().toHex().toStdString();
}

std::string Sha256Hex(std::string_view bytes) {
    Sha256 hash;
    hash.add(bytes.data(), bytes.size());
    return hash.hex();
}

// British imperial units are a separate value in Qt and give false.
bool LocaleUsesLetter() {
    return QLocale().measurementSystem() == QLocale::ImperialUSSystem;
}

bool FileSha256(const std::string& path, std::string* hex, std::string* error) {
    QFile file(qt::qs(path));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = qt::ss(file.errorString());
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the file to its end piece by piece; *hex stays untouched when a read fails.
    if (!hash.addData(&file)) {
        if (error) *error = qt::ss(file.errorString());
        return false;
    }
    *hex = hash.result().toHex().toStdString();
    return true;
}

}  // namespace ui
