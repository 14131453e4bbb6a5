/*
 * Keeps one editable draft of the cash-register settings between the settings stream and the
 * page's three forms. Attaching the scope subscribes to the rights, printer and settings
 * providers, and the first readable settings fill the draft once the user may manage the catalog.
 * The forms change the draft through edit(), whose draftChanged makes them read settings() again,
 * and saveNow() sends the whole draft to be stored.
 */
#include "cash_register_settings_page_model.h"

#include "core/widgets/kit/page_kit.h"
#include "features/auth/application/auth_providers.h"
#include "features/payment/application/cash_register_settings_controller.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/printing/application/printer_settings_providers.h"
#include "platform/state/provider_container.h"

#include <QPointer>


namespace general_settings {

CashRegisterSettingsPageModel::CashRegisterSettingsPageModel(QObject *parent) : ScopedViewModel(parent) {}

void CashRegisterSettingsPageModel::scopeAttached()
{
    auto &providers = *container();
    m_subscriptions.clear();
    m_subscriptions.push_back(providers.listen(auth::canManageCatalogProvider, [this](const auto &) { storedChanged(); }));
    m_subscriptions.push_back(
        providers.listen(auth::canManageDiscountSettingsProvider, [this](const auto &) { emit changed(); }));
    m_subscriptions.push_back(
        providers.listen(printing::printerSettingsStreamProvider, [this](const auto &) { emit changed(); }));
    m_subscriptions.push_back(
        providers.listen(payment::cashRegisterSettingsStreamProvider, [this](const auto &) { storedChanged(); }));
    // Picks up settings already loaded at attach time, without waiting for a provider to change.
    storedChanged();
}

// Called for rights and for settings because seeding needs both, in whichever order they arrive.
// Once a draft exists, a new stored value only emits changed, so the user's edits are kept.
void CashRegisterSettingsPageModel::storedChanged()
{
    // Without the right there is no working copy, so nothing can be saved.
    if (!m_draft && canManage()) {
        const auto stored = container()->read(payment::cashRegisterSettingsStreamProvider);
        if (const auto *settings = stored.valueOrNull()) {
            m_draft.emplace(*settings);
            // The draft must be in place before this signal, because the drawer's seeded getters
            // read it and return empty text without one.
            emit seeded();
            emit draftChanged();
        }
    }
    emit changed();
}

bool CashRegisterSettingsPageModel::canManage() const
{
    return container() && container()->read(auth::canManageCatalogProvider);
}

bool CashRegisterSettingsPageModel::canManageDiscounts() const
{
    return container() && container()->read(auth::canManageDiscountSettingsProvider);
}

bool CashRegisterSettingsPageModel::loading() const
{
    // A page without a scope counts as loading, while an existing draft ends loading even if the
    // stream reloads.
    return !m_draft && (!container() || container()->read(payment::cashRegisterSettingsStreamProvider).isLoading());
}

QString CashRegisterSettingsPageModel::errorText() const
{
    if (m_draft || !container())
        return {};
    const auto stored = container()->read(payment::cashRegisterSettingsStreamProvider);
    return stored.hasError() ? QStringLiteral("Erreur de chargement des modes de paiement : ") + stored.errorText()
                             : QString();
}

payment::CashRegisterSettings CashRegisterSettingsPageModel::settings() const
{
    return m_draft ? m_draft->settings() : payment::CashRegisterSettings::defaults();
}

void CashRegisterSettingsPageModel::show(const QString &message) const
{
    if (auto *messenger = kit::messengerOf(scope()))
        messenger->show(message);
}

QCoro::Task<void> CashRegisterSettingsPageModel::saveNow()
{
    // m_saving turns a second save into a no-op while the first is still waiting.
    if (!m_draft || m_saving || !container())
        co_return;
    m_saving = true;
    emit busyChanged();
    QPointer<CashRegisterSettingsPageModel> page(this);
    QPointer<QObject> scopeObject = scope();
    auto saving = saveCashRegisterDraft(*container(), m_draft->settings());
    const core::SettingsActionResult result = co_await saving;
    // The page or its scope can be destroyed during the wait, so no member may be touched before
    // this test.
    if (!page || !scopeObject)
        co_return;
    m_saving = false;
    emit busyChanged();
    show(result.message);
}

} // namespace general_settings
