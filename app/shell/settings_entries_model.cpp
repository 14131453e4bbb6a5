/*
 * Tells the settings view whether user management is offered, reading the right afresh on each
 * call.
 */
#include "settings_entries_model.h"

#include "features/auth/application/auth_providers.h"

namespace shell {

SettingsEntriesModel::~SettingsEntriesModel() = default;

void SettingsEntriesModel::scopeAttached()
{
    m_rights = std::make_unique<state::ProviderWatcher>(*container(), auth::canManageUsersProvider);
    connect(m_rights.get(), &state::ProviderWatcher::changed, this, &SettingsEntriesModel::changed);
    // Bindings evaluated before the scope was attached got false and must read again.
    emit changed();
}

bool SettingsEntriesModel::canManageUsers() const
{
    auto *providers = container();
    return providers && providers->read(auth::canManageUsersProvider);
}

} // namespace shell
