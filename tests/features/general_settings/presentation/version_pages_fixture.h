/*
 * Feeds the version pages with fixed values instead of live services. The constructor overrides
 * the package info, clock, URL launcher, local device status, release, update state and device
 * list in one container, and pages read them through the scope built on it. The setters override a
 * single provider again, so a test can start from the defaults and change one input. Links the
 * page opens end up in the launcher's list, where a test can count them.
 */
#pragma once

#include "core/device/device_providers.h"
#include "features/general_settings/application/app_update_providers.h"
#include "features/general_settings/application/app_version_providers.h"
#include "features/general_settings/application/release_link.h"

#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/printing/application/network_health_providers.h"
#include "platform/state/provider_container.h"

#include <QList>
#include <QUrl>

#include <memory>

namespace generalsettingstest {

// Keeps what it was asked to open.
class RecordingUrlLauncher final : public plugins::UrlLauncherPlugin {
public:
    bool launchUrl(const QUrl &url) override
    {
        opened << url;
        // Reports success, so callers take the path where the link was opened.
        return true;
    }
    QList<QUrl> opened;
};

// The version pages' inputs as values: this build 1.0.6+43, a release, the update's state
// and the devices the presence service reports, on a clock the test holds.
class VersionPagesFixture {
public:
    // One row of the device list in short form; setDevices expands it into a full presence record.
    struct Device {
        QString label;
        QString user;
        int build;
        qint64 secondsAgo;
    };

    VersionPagesFixture()
    {
        container.overrideWithValue(core::packageInfoProvider, core::PackageInfo{QStringLiteral("1.0.6"), QStringLiteral("43")});
        container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(clock));
        container.overrideWithValue(core::urlLauncherProvider, &launcher);
        printing::NetworkHealthLocalStatus local;
        local.deviceLabel = QStringLiteral("Caisse comptoir");
        local.appVersionName = QStringLiteral("1.0.6");
        local.appBuildNumber = 43;
        container.overrideWithValue(printing::networkLocalStatusProvider, local);
        // The download address has a space at each end, so pages receive untrimmed text.
        setRelease(general_settings::AppReleaseInfo{.versionName = QStringLiteral("1.0.7"),
                                                    .buildNumber = 44,
                                                    .downloadUrl = QStringLiteral(" https://telechargements.exemple.fr/pos-1.0.7.apk "),
                                                    .notes = QStringLiteral("Paiements plus rapides.")});
        setUpdateState({.phase = general_settings::AppUpdatePhase::error,
                        .message = QStringLiteral("Impossible de telecharger l'APK cible.")});
        // Against this build 43, the rows cover an equal build without a user name, a newer build,
        // and an older one last seen ten minutes ago.
        setDevices({{QStringLiteral("Caisse comptoir"), QStringLiteral(""), 43, 5},
                    {QStringLiteral("Tablette salle"), QStringLiteral("Lea"), 44, 20},
                    {QStringLiteral("Ancien terminal"), QStringLiteral("Marc"), 40, 600}});
    }

    // An empty optional stands for no known release.
    void setRelease(std::optional<general_settings::AppReleaseInfo> release)
    {
        container.overrideWithValue(general_settings::appReleaseInfoProvider, release);
    }
    void setUpdateState(const general_settings::AppUpdateState &state)
    {
        container.overrideWithValue(general_settings::appUpdateStateProvider, state);
    }
    void setDevices(const QList<Device> &devices)
    {
        QList<printing::NetworkDevicePresence> presences;
        for (const auto &device : devices) {
            printing::NetworkDevicePresence presence;
            presence.deviceId = device.label;
            presence.deviceLabel = device.label;
            presence.userName = device.user;
            // The name is derived from the build so both agree: 43 gives 1.0.6, 44 gives 1.0.7 and
            // 40 gives 1.0.3.
            presence.appVersionName = QStringLiteral("1.0.") + QString::number(device.build - 37);
            presence.appBuildNumber = device.build;
            // Instants count microseconds, so 20 seconds ago is the held clock's now minus
            // 20,000,000.
            presence.updatedAt = printing::Instant{clock->nowMicros() - device.secondsAgo * 1'000'000};
            presences << presence;
        }
        container.overrideWithValue(printing::networkDevicesProvider, presences);
    }

    // Declaration order matters: the container holds a raw pointer to the launcher and the scope
    // is built from the container, so each must be constructed before, and destroyed after, what
    // follows it.
    std::shared_ptr<core::FakeClock> clock = std::make_shared<core::FakeClock>();
    RecordingUrlLauncher launcher;
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};
};

} // namespace generalsettingstest
