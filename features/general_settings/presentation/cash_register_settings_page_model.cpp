#include "cash_register_settings_page_model.h"

#include "core/widgets/kit/page_kit.h"
#include "features/auth/application/auth_providers.h"
#include "features/payment/application/cash_register_settings_controller.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/printing/application/printer_settings_providers.h"
#include "platform/state/provider_container.h"

#include <QPointer>

#include <type_traits>

namespace general_settings {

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
    storedChanged();
}

void CashRegisterSettingsPageModel::storedChanged()
{
    // Without the right there is no working copy, so nothing can be saved.
    if (!m_draft && canManage()) {
        const auto stored = container()->read(payment::cashRegisterSettingsStreamProvider);
        if (const auto *settings = stored.valueOrNull()) {
            m_draft.emplace(*settings);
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

payment::CashRegisterSettings CashRegisterSettingsPageModel::shown() const
{
    return m_draft ? m_draft->settings() : payment::CashRegisterSettings::defaults();
}

QVariantList CashRegisterSettingsPageModel::paymentMethods() const
{
    QVariantList rows;
    for (const payment::CashPaymentMethod &method : shown().paymentMethods)
        rows.append(QVariantMap{
            {QStringLiteral("key"), method.key},
            {QStringLiteral("label"), method.label},
            {QStringLiteral("enabled"), method.enabled},
            {QStringLiteral("isSystem"), method.isSystem},
            {QStringLiteral("subtitle"), (method.isSystem ? QStringLiteral("Mode systeme (") : QStringLiteral("Mode personnalise ("))
                                             + method.key + QLatin1Char(')')}});
    return rows;
}

QString CashRegisterSettingsPageModel::seededDrawerPort() const
{
    return m_draft ? QString::number(m_draft->settings().cashDrawerPort) : QString();
}

QString CashRegisterSettingsPageModel::drawerIpHint() const
{
    if (container()) {
        const auto printers = container()->read(printing::printerSettingsStreamProvider);
        if (const auto *settings = printers.valueOrNull(); settings && !settings->caisse.ip.trimmed().isEmpty())
            return QStringLiteral("Vide = imprimante caisse (") + settings->caisse.ip.trimmed() + QLatin1Char(')');
    }
    return QStringLiteral("Ex: 192.168.1.50");
}

QString CashRegisterSettingsPageModel::drawerPortHint() const
{
    int port = 9100;
    if (container()) {
        const auto printers = container()->read(printing::printerSettingsStreamProvider);
        if (const auto *settings = printers.valueOrNull(); settings && settings->caisse.port > 0)
            port = settings->caisse.port;
    }
    return QStringLiteral("Vide = ") + QString::number(port);
}

void CashRegisterSettingsPageModel::show(const QString &message) const
{
    if (auto *messenger = kit::messengerOf(scope()))
        messenger->show(message);
}

template <typename Change>
void CashRegisterSettingsPageModel::edit(Change &&change)
{
    if (!m_draft)
        return;
    if constexpr (std::is_same_v<decltype(change(*m_draft)), QString>) {
        if (const QString refusal = change(*m_draft); !refusal.isEmpty())
            show(refusal);
    } else {
        change(*m_draft);
    }
    emit draftChanged();
}

void CashRegisterSettingsPageModel::togglePaymentMethod(const QString &key, bool enabled)
{
    edit([&](CashRegisterDraft &draft) { return draft.setPaymentMethodEnabled(key, enabled); });
}

void CashRegisterSettingsPageModel::addCustomMethod(const QString &label)
{
    edit([&](CashRegisterDraft &draft) { return draft.addCustomMethod(label); });
}

void CashRegisterSettingsPageModel::removeCustomMethod(const QString &key)
{
    edit([&](CashRegisterDraft &draft) { draft.removeCustomMethod(key); });
}

void CashRegisterSettingsPageModel::toggleDiscountsEnabled(bool enabled)
{
    edit([&](CashRegisterDraft &draft) { draft.setDiscountsEnabled(enabled); });
}

void CashRegisterSettingsPageModel::toggleDiscountAmount(bool enabled)
{
    edit([&](CashRegisterDraft &draft) { return draft.setDiscountAmountEnabled(enabled); });
}

void CashRegisterSettingsPageModel::toggleDiscountPercent(bool enabled)
{
    edit([&](CashRegisterDraft &draft) { return draft.setDiscountPercentEnabled(enabled); });
}

void CashRegisterSettingsPageModel::setMaxDiscountPercent(double percent)
{
    edit([&](CashRegisterDraft &draft) { draft.setMaxDiscountPercent(percent); });
}

void CashRegisterSettingsPageModel::setCashDrawerEnabled(bool enabled)
{
    edit([&](CashRegisterDraft &draft) { draft.setCashDrawerEnabled(enabled); });
}

void CashRegisterSettingsPageModel::setCashDrawerIp(const QString &text)
{
    edit([&](CashRegisterDraft &draft) { draft.setCashDrawerIp(text); });
}

void CashRegisterSettingsPageModel::setCashDrawerPort(const QString &text)
{
    edit([&](CashRegisterDraft &draft) { draft.setCashDrawerPort(text); });
}

void CashRegisterSettingsPageModel::setCashDrawerKickHex(const QString &text)
{
    edit([&](CashRegisterDraft &draft) { draft.setCashDrawerKickHex(text); });
}

void CashRegisterSettingsPageModel::saveSettings()
{
    saveNow();
}

void CashRegisterSettingsPageModel::testDrawer()
{
    testNow();
}

QCoro::Task<void> CashRegisterSettingsPageModel::saveNow()
{
    if (!m_draft || m_saving || !container())
        co_return;
    m_saving = true;
    emit busyChanged();
    QPointer<CashRegisterSettingsPageModel> page(this);
    QPointer<QObject> scopeObject = scope();
    auto saving = saveCashRegisterDraft(*container(), m_draft->settings());
    const core::SettingsActionResult result = co_await saving;
    if (!page || !scopeObject)
        co_return;
    m_saving = false;
    emit busyChanged();
    show(result.message);
}

QCoro::Task<void> CashRegisterSettingsPageModel::testNow()
{
    if (!m_draft || m_testing || !container())
        co_return;
    m_testing = true;
    emit busyChanged();
    QPointer<CashRegisterSettingsPageModel> page(this);
    QPointer<QObject> scopeObject = scope();
    const auto controller = container()->read(payment::cashRegisterSettingsControllerProvider);
    auto testing = controller->triggerCashDrawer(m_draft->settings());
    const core::SettingsActionResult result = co_await testing;
    if (!page || !scopeObject)
        co_return;
    m_testing = false;
    emit busyChanged();
    show(result.message);
}

} // namespace general_settings
