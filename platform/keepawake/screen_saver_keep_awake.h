#pragma once

#include "keep_awake.h"

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <optional>

namespace keepawake {

// The desktop's screen-saver inhibition over D-Bus (org.freedesktop.ScreenSaver):
// Inhibit while enabled, UnInhibit with the cookie it gave when disabled.
class ScreenSaverKeepAwake final : public KeepAwake {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
    static inline const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");

    explicit ScreenSaverKeepAwake(QDBusConnection connection, QString applicationName = QStringLiteral("Orvanel POS"));

    QCoro::Task<void> toggle(bool enable) override;

private:
    QDBusConnection m_connection;
    QString m_applicationName;
    std::optional<uint> m_cookie;
    bool m_wanted = false;
    bool m_switching = false;
};

// The screen-saver inhibition when the bus is connected and the service is there,
// otherwise NoKeepAwake.
std::shared_ptr<KeepAwake> createKeepAwake(const QDBusConnection &connection);
// The same on the session bus.
std::shared_ptr<KeepAwake> createSystemKeepAwake();

} // namespace keepawake
