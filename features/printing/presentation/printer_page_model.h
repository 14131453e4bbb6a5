#pragma once

#include "core/actions/settings_action_result.h"
#include "features/printing/domain/printer_settings.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/provider_container.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>
#include <vector>

namespace printing {

// Base of the printer pages' view models: follows providers, reads the live printer
// settings, and shows action results while the page is still there.
class PrinterPageModel : public view_model::ScopedViewModel {
    Q_OBJECT

public:
    using ScopedViewModel::ScopedViewModel;

signals:
    // A followed provider or the page's own state changed.
    void changed();

protected:
    void scopeAttached() override;
    virtual void watchProviders() {}
    virtual void providersChanged() { emit changed(); }

    template <typename P>
    void follow(const P &provider)
    {
        m_subscriptions.push_back(container()->listen(provider, [this](const auto &) { providersChanged(); }));
    }

    // The latest settings, none while loading or on an error.
    std::optional<PrinterSettings> settings() const;
    bool settingsLoading() const;
    // The read error's text, empty without one.
    QString settingsError() const;

    void showMessage(const QString &message) const;
    // Sets the flag, awaits the action, then (page still there) clears it and shows
    // the result.
    QCoro::Task<void> runAction(bool &busy, QCoro::Task<core::SettingsActionResult> action);

    static PrinterRole roleFromText(const QString &text);

private:
    std::vector<state::Subscription> m_subscriptions;
};

} // namespace printing
