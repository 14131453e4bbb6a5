#pragma once

#include "release_view_model.h"

#include <QtQml/qqmlregistration.h>

namespace general_settings {

// The page shown in place of the application while this build is below the release.
class AppUpdateRequiredPageModel : public ReleaseViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString targetLine READ targetLine NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(bool hasDownloadLink READ hasDownloadLink NOTIFY changed)

public:
    using ReleaseViewModel::ReleaseViewModel;

    // "Version cible : ..." with a release, empty without.
    QString targetLine() const;
    QString notes() const;
    bool hasDownloadLink() const { return !downloadLink().isEmpty(); }
};

} // namespace general_settings
