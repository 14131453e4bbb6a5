/*
 * Exposes the version page to QML as read-only properties computed by const getters. The
 * properties declared here share one `changed` signal, so a single emission makes QML read the
 * bound ones again. The release and the device list come with a load state and an error text,
 * which tell an empty content apart from one still loading or failed.
 */
#pragma once

#include "release_view_model.h"
#include "settings_kinds.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace general_settings {

// The version page: this device, the published release, the automatic update and the
// versions of the restaurant's active devices.
class AppVersionPageModel : public ReleaseViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasLocalDevice READ hasLocalDevice NOTIFY changed)
    Q_PROPERTY(QString localDeviceTitle READ localDeviceTitle NOTIFY changed)
    Q_PROPERTY(QString localDeviceSubtitle READ localDeviceSubtitle NOTIFY changed)
    Q_PROPERTY(general_settings::SettingsKinds::LoadState releaseState READ releaseState NOTIFY changed)
    Q_PROPERTY(QString releaseError READ releaseError NOTIFY changed)
    Q_PROPERTY(QString releaseTitle READ releaseTitle NOTIFY changed)
    Q_PROPERTY(QString releaseSubtitle READ releaseSubtitle NOTIFY changed)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY changed)
    Q_PROPERTY(QString releaseLink READ releaseLink NOTIFY changed)
    Q_PROPERTY(general_settings::SettingsKinds::LoadState updateServiceState READ updateServiceState NOTIFY changed)
    Q_PROPERTY(QString updateServiceError READ updateServiceError NOTIFY changed)
    Q_PROPERTY(bool offersOpenLink READ offersOpenLink NOTIFY changed)
    Q_PROPERTY(general_settings::SettingsKinds::LoadState devicesState READ devicesState NOTIFY changed)
    Q_PROPERTY(QString devicesError READ devicesError NOTIFY changed)
    Q_PROPERTY(QString hiddenDevicesTitle READ hiddenDevicesTitle NOTIFY changed)
    // [{title, subtitle, trailing, kind: "noTarget" | "late" | "upToDate"}]
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)

public:
    using ReleaseViewModel::ReleaseViewModel;

    // While this is false, the two texts below are empty.
    bool hasLocalDevice() const;
    QString localDeviceTitle() const;
    QString localDeviceSubtitle() const;
    // Loading also stands for a model that has no container.
    LoadState releaseState() const;
    // Empty unless releaseState() is Error.
    QString releaseError() const;
    // Says that nothing is published also while loading or after a failure; releaseState() tells
    // these apart.
    QString releaseTitle() const;
    QString releaseSubtitle() const;
    QString releaseNotes() const;
    // Empty both without a release and for a release without a link.
    QString releaseLink() const;
    LoadState updateServiceState() const;
    QString updateServiceError() const;
    // Needs a target as well as a link: a link alone offers nothing.
    bool offersOpenLink() const;
    LoadState devicesState() const;
    QString devicesError() const;
    QString hiddenDevicesTitle() const;
    // One row for each device that is alive, in the order of the provider.
    QVariantList devices() const;

protected:
    void watchProviders() override;

private:
    // The release as read, none while loading or failed.
    std::optional<AppReleaseInfo> readRelease() const;
};

} // namespace general_settings
