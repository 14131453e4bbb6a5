/*
 * Turns the values of several providers into the texts, load states and rows of the version page.
 * The getters keep no copy: they read the container again when called, and check that there is one
 * before they do. readRelease() feeds the release texts and the device comparison, while the
 * asyncState() and asyncError() helpers give the release, the update service and the device list
 * the same meaning of loading and failure.
 */
#include "app_version_page_model.h"

#include "features/general_settings/application/app_update_providers.h"
#include "features/general_settings/application/app_version_providers.h"

#include "core/session/session_providers.h"
#include "features/printing/application/network_health_providers.h"

namespace general_settings {

namespace {

template <typename T>
LoadState asyncState(const state::AsyncValue<T> &value)
{
    // The error is tested first, so a value that carries both an error and data is shown as an
    // error.
    if (value.hasError())
        return LoadState::Error;
    return value.hasValue() ? LoadState::Value : LoadState::Loading;
}

template <typename T>
QString asyncError(const state::AsyncValue<T> &value)
{
    return value.hasError() ? value.errorText() : QString();
}

QString deviceVersionLabel(const printing::NetworkDevicePresence &device)
{
    // Borrows the local status type so that other devices get their version worded by the same
    // appVersionLabel() as this one; the fields not set here keep their defaults.
    printing::NetworkHealthLocalStatus status;
    status.appVersionName = device.appVersionName;
    status.appBuildNumber = device.appBuildNumber;
    return status.appVersionLabel();
}

} // namespace

void AppVersionPageModel::watchProviders()
{
    follow(appReleaseInfoProvider);
    follow(printing::networkLocalStatusProvider);
    follow(printing::networkDevicesProvider);
}

bool AppVersionPageModel::hasLocalDevice() const
{
    // Without a container the answer is false, which also keeps the two getters below from
    // dereferencing a null one or taking a value that is not there.
    return container() && container()->read(printing::networkLocalStatusProvider).hasValue();
}

QString AppVersionPageModel::localDeviceTitle() const
{
    return hasLocalDevice() ? container()->read(printing::networkLocalStatusProvider).value().deviceLabel : QString();
}

QString AppVersionPageModel::localDeviceSubtitle() const
{
    if (!hasLocalDevice())
        return {};
    const auto local = container()->read(printing::networkLocalStatusProvider).value();
    // Trimming serves only the test for a blank name; a name that is shown keeps its spaces.
    const QString user = local.userName.trimmed().isEmpty() ? QStringLiteral("Appareil local") : local.userName;
    return user + QStringLiteral(" • ") + local.appVersionLabel();
}

std::optional<AppReleaseInfo> AppVersionPageModel::readRelease() const
{
    if (!container())
        return std::nullopt;
    // Held in a named local because `release` points to the data it carries.
    const auto value = container()->read(appReleaseInfoProvider);
    const auto *release = value.valueOrNull();
    // Two kinds of absence become one: a null pointer when the provider has no value, and an empty
    // optional when it has one but nothing is published.
    return release ? *release : std::nullopt;
}

LoadState AppVersionPageModel::releaseState() const
{
    return container() ? asyncState(container()->read(appReleaseInfoProvider)) : LoadState::Loading;
}

QString AppVersionPageModel::releaseError() const
{
    return container() ? asyncError(container()->read(appReleaseInfoProvider)) : QString();
}

QString AppVersionPageModel::releaseTitle() const
{
    const auto release = readRelease();
    // A release with neither a name nor a positive build is treated as if none were published,
    // even if it has notes or a link.
    if (!release || !release->hasTarget())
        return QStringLiteral("Aucune release globale publiee");
    return QStringLiteral("Version cible : ") + release->targetLabel();
}

QString AppVersionPageModel::releaseSubtitle() const
{
    const auto release = readRelease();
    // Same test as in releaseTitle(), so that title and subtitle cannot contradict each other.
    if (!release || !release->hasTarget())
        return QStringLiteral("Le POS continue avec la version locale ") + currentLabel() + QStringLiteral(".");
    return QStringLiteral("Toute version en dessous est bloquee jusqu'a mise a jour.");
}

QString AppVersionPageModel::releaseNotes() const
{
    const auto release = readRelease();
    return release ? release->notes.value_or(QString()).trimmed() : QString();
}

QString AppVersionPageModel::releaseLink() const
{
    const auto release = readRelease();
    // Trimmed so that a blank link becomes empty, which offersOpenLink() relies on.
    return release ? release->downloadUrl.value_or(QString()).trimmed() : QString();
}

LoadState AppVersionPageModel::updateServiceState() const
{
    return container() ? asyncState(container()->read(appUpdateStateProvider)) : LoadState::Loading;
}

QString AppVersionPageModel::updateServiceError() const
{
    return container() ? asyncError(container()->read(appUpdateStateProvider)) : QString();
}

bool AppVersionPageModel::offersOpenLink() const
{
    const auto release = readRelease();
    return release && release->hasTarget() && !releaseLink().isEmpty();
}

LoadState AppVersionPageModel::devicesState() const
{
    return container() ? asyncState(container()->read(printing::networkDevicesProvider)) : LoadState::Loading;
}

QString AppVersionPageModel::devicesError() const
{
    return container() ? asyncError(container()->read(printing::networkDevicesProvider)) : QString();
}

QString AppVersionPageModel::hiddenDevicesTitle() const
{
    // Only in the Value state are a container and a value certain, which the reads below need.
    if (devicesState() != LoadState::Value)
        return {};
    const auto all = container()->read(printing::networkDevicesProvider).value();
    // Read once, so that the devices are measured against the same instant.
    const printing::Instant now{container()->read(core::clockProvider)->nowMicros()};
    const auto alive = std::count_if(all.begin(), all.end(), [&](const auto &device) { return device.isAlive(now); });
    const auto hidden = all.size() - alive;
    // With 5 devices of which 3 are alive the text counts 2. With none alive it stays empty,
    // although all 5 are left out of the list.
    if (alive == 0 || hidden == 0)
        return {};
    return QString::number(hidden) + QStringLiteral(" appareil(s) inactif(s) masques");
}

QVariantList AppVersionPageModel::devices() const
{
    QVariantList rows;
    // The same guard as in hiddenDevicesTitle(); the page gets an empty list while loading or
    // after an error.
    if (devicesState() != LoadState::Value)
        return rows;
    const auto all = container()->read(printing::networkDevicesProvider).value();
    const printing::Instant now{container()->read(core::clockProvider)->nowMicros()};
    const auto release = readRelease();
    // No release and a release without a build both give 0, which marks the rows as having no
    // target.
    const int releaseBuild = release ? release->buildNumber : 0;
    for (const auto &device : all) {
        if (!device.isAlive(now))
            continue;
        // The default holds for builds at or above the release. With release build 43, a device on
        // 42 is late, and devices on 43 or 44 are up to date.
        QString trailing = QStringLiteral("A jour");
        QString kind = QStringLiteral("upToDate");
        if (releaseBuild < 1) {
            trailing = QStringLiteral("Sans cible");
            kind = QStringLiteral("noTarget");
        } else if (device.appBuildNumber < releaseBuild) {
            trailing = QStringLiteral("En retard");
            kind = QStringLiteral("late");
        }
        const QString user = device.userName.trimmed().isEmpty() ? QStringLiteral("Appareil") : device.userName;
        // The keys are the names QML reads from a row. `kind` is a fixed code beside the French
        // text, so the wording can change without touching what depends on the code.
        rows.append(QVariantMap{{QStringLiteral("title"), device.deviceLabel},
                                {QStringLiteral("subtitle"), user + QStringLiteral(" • ") + deviceVersionLabel(device)},
                                {QStringLiteral("trailing"), trailing},
                                {QStringLiteral("kind"), kind}});
    }
    return rows;
}

} // namespace general_settings
