#pragma once

#include <QString>

namespace core {

// Outcome of a settings operation: the message is a complete French sentence shown verbatim.
struct SettingsActionResult {
    bool isSuccess = false;
    QString message;

    static SettingsActionResult success(const QString &message) { return {true, message}; }
    static SettingsActionResult error(const QString &message) { return {false, message}; }

    friend bool operator==(const SettingsActionResult &, const SettingsActionResult &) = default;
};

} // namespace core
