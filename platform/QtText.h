#pragma once
// For platform files only: texts cross the toolkit boundary as UTF-8.

#include <QString>
#include <string>

namespace ui::qt {

inline QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string ss(const QString& s) {
    return s.toUtf8().toStdString();
}

}  // namespace ui::qt
