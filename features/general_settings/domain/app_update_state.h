#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace general_settings {

enum class AppUpdatePhase { idle, downloadingFromCloud, installing, error };

// What the automatic update shows: its phase and its last message.
struct AppUpdateState {
    AppUpdatePhase phase = AppUpdatePhase::idle;
    bool supportsInstall = false;
    std::optional<QString> message = {};

    struct Changes {
        std::optional<AppUpdatePhase> phase = {};
        std::optional<bool> supportsInstall = {};
        std::optional<QString> message = {};
        bool clearMessage = false;
    };
    // The message is the given one only: without one (or with clearMessage) it is cleared.
    AppUpdateState copyWith(const Changes &changes) const;

    friend bool operator==(const AppUpdateState &, const AppUpdateState &) = default;
};

// A downloaded and verified release.
struct AppUpdatePackage {
    QString versionName = {};
    int buildNumber = 0;

    QString versionLabel() const;

    friend bool operator==(const AppUpdatePackage &, const AppUpdatePackage &) = default;
};

struct AppUpdateInstallResult {
    bool started = false;
    bool completed = false;
    QString message = {};
};

// A failed download or verification step; its text is the French message.
class AppUpdateException : public std::runtime_error {
public:
    explicit AppUpdateException(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace general_settings
