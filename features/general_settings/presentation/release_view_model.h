#pragma once

#include "features/general_settings/domain/app_update_state.h"
#include "features/general_settings/domain/app_version_status.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/provider_container.h"
#include "platform/state/subscription.h"

#include <vector>

namespace general_settings {

// Base of the version pages: the version status, the published release and the automatic
// update's state, followed live, and the opening of the release's download link.
class ReleaseViewModel : public view_model::ScopedViewModel {
    Q_OBJECT
    Q_PROPERTY(bool requiresUpdate READ requiresUpdate NOTIFY changed)
    Q_PROPERTY(QString currentLabel READ currentLabel NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    Q_PROPERTY(QString updateMessage READ updateMessage NOTIFY changed)
    Q_PROPERTY(bool updateBusy READ updateBusy NOTIFY changed)

public:
    using ScopedViewModel::ScopedViewModel;

    bool requiresUpdate() const { return status().requiresUpdate(); }
    QString currentLabel() const { return status().currentLabel(); }
    QString statusLabel() const { return status().statusLabel(); }
    // The trimmed message of the update's state, empty without one.
    QString updateMessage() const;
    // Downloading or installing.
    bool updateBusy() const;

    Q_INVOKABLE void openDownloadLink() const;

signals:
    void changed();

protected:
    void scopeAttached() override;
    virtual void watchProviders() {}

    template <typename P>
    void follow(const P &provider)
    {
        m_subscriptions.push_back(container()->listen(provider, [this](const auto &) { emit changed(); }));
    }

    AppVersionStatus status() const;
    // The release shown: the status's one.
    std::optional<AppReleaseInfo> release() const { return status().release; }
    // The trimmed download link of the release, empty without one.
    QString downloadLink() const;
    // Idle without message while the update service has no state yet.
    AppUpdateState updateState() const;

private:
    std::vector<state::Subscription> m_subscriptions;
};

} // namespace general_settings
