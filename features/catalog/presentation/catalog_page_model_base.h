#pragma once

#include "core/actions/settings_action_result.h"
#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/provider_container.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QString>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace catalog {

// The catalog pages' view models: the provider scope, the providers they follow and
// the snack bar of their results.
class CatalogPageModelBase : public view_model::ScopedViewModel {
    Q_OBJECT
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)

public:
    using ScopedViewModel::ScopedViewModel;

    bool canManage() const;

signals:
    // Any provider the page follows delivered a new value.
    void changed();

protected:
    void scopeAttached() override;
    // Providers to follow, beyond the catalog right.
    virtual void watchProviders() {}

    template <typename P>
    void follow(const P &provider)
    {
        m_subscriptions.push_back(container()->listen(provider, [this](const auto &) { providersChanged(); }));
    }
    // Follows a provider under a key, until the key is dropped by keepOnly.
    template <typename P>
    void followKeyed(const QString &key, const P &provider)
    {
        if (m_keyed.count(key))
            return;
        m_keyed.emplace(key, container()->listen(provider, [this](const auto &) { providersChanged(); }));
    }
    void keepOnly(const QStringList &keys);

    // The stream's value; while it reloads after a refresh, the value it had before,
    // so lists and actions do not blink away after each change.
    template <typename P>
    std::optional<typename P::Value> latest(const P &provider) const
    {
        if (!container())
            return std::nullopt;
        const auto value = container()->read(provider);
        if (const auto *current = value.valueOrNull()) {
            m_latest[&provider] = *current;
            return *current;
        }
        const auto kept = m_latest.find(&provider);
        if (kept == m_latest.end())
            return std::nullopt;
        if (value.hasError()) {
            m_latest.erase(kept);
            return std::nullopt;
        }
        return std::any_cast<typename P::Value>(kept->second);
    }
    // Loading with nothing to show yet.
    template <typename P>
    bool firstLoad(const P &provider) const
    {
        return !container() || (container()->read(provider).isLoading() && !latest(provider));
    }

    // Called when a followed provider changes; emits changed() by default.
    virtual void providersChanged();

    // Shows the action's result while this page still exists; a thrown failure is
    // shown as an error. onSuccess runs after a successful action only. The action keeps
    // owner (the controller running it) alive until it ends: the controller's code runs
    // again after each wait, when the page and the providers that made it may be gone.
    QCoro::Task<void> runAction(std::shared_ptr<const void> owner, QCoro::Task<core::SettingsActionResult> action,
                                std::function<void()> onSuccess = {});
    void showMessage(const QString &text) const;
    // For runAction: tells a form dialog that its values were stored, so that it closes;
    // a refused form stays open with its values.
    template <typename Form>
    static std::function<void()> announceSaved(Form *form)
    {
        return [kept = QPointer<Form>(form)] {
            if (kept)
                emit kept->saved();
        };
    }

private:
    std::vector<state::Subscription> m_subscriptions;
    std::map<QString, state::Subscription> m_keyed;
    mutable std::unordered_map<const void *, std::any> m_latest;
};

} // namespace catalog
