#pragma once

#include "core/widgets/base/scoped_view_model.h"

#include "platform/state/provider_watcher.h"

#include <QtQml/qqmlregistration.h>

#include <memory>

namespace shell {

// Which entries the settings tab offers to the signed-in account.
class SettingsEntriesModel : public ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canManageUsers READ canManageUsers NOTIFY changed)

public:
    using ScopedViewModel::ScopedViewModel;
    ~SettingsEntriesModel() override;

    // Administrators and managers; the page itself then admits administrators only.
    bool canManageUsers() const;

signals:
    void changed();

protected:
    void scopeAttached() override;

private:
    std::unique_ptr<state::ProviderWatcher> m_rights;
};

} // namespace shell
