#pragma once

#include "features/printing/application/embedded_printer_service.h"
#include "features/printing/application/network_device_presence.h"
#include "features/printing/application/network_health_local_status.h"
#include "features/printing/application/printer_settings_store.h"

#include "core/device/local_device_id_store.h"
#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "features/auth/domain/app_user_profile.h"
#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace printing {

// The presence of this restaurant's devices: writes this device's heartbeat when asked
// (never on a timer), reads every device's presence, and keeps this device's own status.
class NetworkHealthService : public std::enable_shared_from_this<NetworkHealthService> {
public:
    static constexpr std::chrono::milliseconds pollInterval{30000};
    static inline const QString collectionName = QStringLiteral("device_presence_v1");

    struct Collaborators {
        std::shared_ptr<docdb::DocumentStore> store;
        QString restaurantId;
        std::shared_ptr<core::LocalDeviceIdStore> deviceIds;
        std::shared_ptr<PrinterSettingsStore> settings;
        std::shared_ptr<EmbeddedPrinterService> embedded;
        std::shared_ptr<const core::Clock> clock;
        std::shared_ptr<core::TimerFactory> timers;
        QString versionName = QStringLiteral("1.0.6");
        int buildNumber = 12;
    };

    explicit NetworkHealthService(Collaborators collaborators);

    // Remembers the profile, resolves the device id once, then sends one heartbeat.
    QCoro::Task<void> refresh(auth::AppUserProfile profile);
    // Every device with an id, most recently heard from first.
    QCoro::Task<QList<NetworkDevicePresence>> fetchDevices();
    // The devices now, again once this device's heartbeat is written (so that it lists itself),
    // and every 30 s while listened to; a refused read gives an empty list and goes on, any
    // other error ends the stream.
    state::Stream<QList<NetworkDevicePresence>> watchDevices();
    // The current status first (the default before any heartbeat), then each new one.
    state::Stream<NetworkHealthLocalStatus> watchLocalStatus();
    void dispose();

    const NetworkHealthLocalStatus &localStatus() const { return m_status; }

private:
    struct Poll;
    QCoro::Task<void> sendHeartbeat();
    QCoro::Task<void> pollOnce(std::shared_ptr<Poll> poll);
    void publish(const NetworkHealthLocalStatus &status);
    void readDevicesAgain();
    QString collectionPath() const;

    Collaborators m_;
    bool m_heartbeatRunning = false;
    std::optional<auth::AppUserProfile> m_profile;
    std::optional<QString> m_deviceId;
    NetworkHealthLocalStatus m_status;
    bool m_closed = false;
    quint64 m_nextListener = 0;
    std::map<quint64, state::StreamSink<NetworkHealthLocalStatus>> m_listeners;
    std::vector<std::weak_ptr<Poll>> m_polls;
};

} // namespace printing
