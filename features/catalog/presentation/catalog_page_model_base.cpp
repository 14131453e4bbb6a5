/*
 * Ties a catalog page to its provider scope: attaching subscribes to the followed providers, and
 * their changes end in changed(). Actions run as coroutines that may outlast the page, so their
 * outcome is reported only if the page still exists.
 */
#include "catalog_page_model_base.h"

#include "core/widgets/kit/page_kit.h"
#include "features/auth/application/auth_providers.h"
#include "platform/state/error_text.h"

#include <QPointer>

namespace catalog {

bool CatalogPageModelBase::canManage() const
{
    return container() && container()->read(auth::canManageCatalogProvider);
}

void CatalogPageModelBase::scopeAttached()
{
    // Subscriptions of an earlier scope go first; otherwise followKeyed() would find its old keys
    // and skip the new container.
    m_subscriptions.clear();
    m_keyed.clear();
    follow(auth::canManageCatalogProvider);
    watchProviders();
    // Lets the page show its current state without waiting for a change.
    providersChanged();
}

void CatalogPageModelBase::keepOnly(const QStringList &keys)
{
    for (auto it = m_keyed.begin(); it != m_keyed.end();) {
        if (keys.contains(it->first))
            ++it;
        else
            it = m_keyed.erase(it);
    }
}

void CatalogPageModelBase::providersChanged()
{
    emit changed();
}

QCoro::Task<void> CatalogPageModelBase::runAction(std::shared_ptr<const void> owner,
                                                  QCoro::Task<core::SettingsActionResult> action,
                                                  std::function<void()> onSuccess)
{
    Q_UNUSED(owner); // held by this frame until the action has ended
    QPointer<CatalogPageModelBase> self(this);
    QString message;
    bool succeeded = false;
    try {
        const auto result = co_await action;
        message = result.message;
        succeeded = result.isSuccess;
    } catch (...) {
        message = QStringLiteral("Erreur : ") + state::errorText(std::current_exception());
    }
    // The page may have been destroyed during the wait; from here on members are reached through
    // self.
    if (!self)
        co_return;
    self->showMessage(message);
    if (succeeded && onSuccess)
        onSuccess();
}

void CatalogPageModelBase::showMessage(const QString &text) const
{
    if (auto *messenger = kit::messengerOf(scope()))
        messenger->show(text);
}

} // namespace catalog
