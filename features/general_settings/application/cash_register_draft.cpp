/*
 * Applies the edits of the cash-register settings to an in-memory copy, then saves that copy. Each
 * accepted edit replaces m_settings as a whole through copyWith, and a refused one returns its
 * message before that assignment. Nothing is stored until saveCashRegisterDraft is given the
 * settings. That step may first swap in the stored discount fields, depending on the user's
 * rights, and then hands the result to the payment controller.
 */
#include "cash_register_draft.h"

#include "features/auth/application/auth_providers.h"
#include "features/payment/application/cash_register_settings_controller.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/state/provider_container.h"

#include <algorithm>
#include <exception>

namespace general_settings {

using payment::CashPaymentMethod;

namespace {

// Shared by both discount setters, so the refusal reads the same whichever type is switched off
// last.
const QString oneDiscountType = QStringLiteral("Activez au moins un type de remise (montant ou pourcentage).");

bool hasKey(const QList<CashPaymentMethod> &methods, const QString &key)
{
    return std::any_of(methods.begin(), methods.end(), [&](const auto &method) { return method.key == key; });
}

} // namespace

// Refuses only the edit that would switch off the single enabled method. With one method on and
// another off, disabling the first is refused, while disabling the second passes and changes
// nothing. An unknown key also passes without effect.
QString CashRegisterDraft::setPaymentMethodEnabled(const QString &key, bool enabled)
{
    QList<CashPaymentMethod> methods = m_settings.paymentMethods;
    const auto enabledCount = std::count_if(methods.begin(), methods.end(), [](const auto &m) { return m.enabled; });
    const bool isEnabled = std::any_of(methods.begin(), methods.end(),
                                       [&](const auto &m) { return m.key == key && m.enabled; });
    if (!enabled && enabledCount == 1 && isEnabled)
        return QStringLiteral("Au moins un mode de paiement doit rester actif.");
    for (CashPaymentMethod &method : methods)
        if (method.key == key)
            method = method.copyWith({.enabled = enabled});
    m_settings = m_settings.copyWith({.paymentMethods = methods});
    return {};
}

// Derives the key from the trimmed label and checks it against system and custom methods alike. If
// the base key and base_2 are both taken, the loop stops at base_3. Two methods may therefore
// carry the same label but never get the same key here.
QString CashRegisterDraft::addCustomMethod(const QString &typed)
{
    const QString label = typed.trimmed();
    if (label.isEmpty())
        return QStringLiteral("Saisissez un nom pour le mode de paiement.");
    const QString base = CashPaymentMethod::buildCustomKeyFromLabel(label);
    QList<CashPaymentMethod> methods = m_settings.paymentMethods;
    QString key = base;
    for (int suffix = 2; hasKey(methods, key); ++suffix)
        key = base + QLatin1Char('_') + QString::number(suffix);
    methods.append(CashPaymentMethod{.key = key, .label = label, .enabled = true, .isSystem = false});
    m_settings = m_settings.copyWith({.paymentMethods = methods});
    return {};
}

void CashRegisterDraft::removeCustomMethod(const QString &key)
{
    QList<CashPaymentMethod> methods = m_settings.paymentMethods;
    // The isSystem test makes a system method's key a silent no-op, as is an unknown key.
    methods.removeIf([&](const CashPaymentMethod &method) { return method.key == key && !method.isSystem; });
    m_settings = m_settings.copyWith({.paymentMethods = methods});
}

void CashRegisterDraft::setDiscountsEnabled(bool enabled)
{
    m_settings = m_settings.copyWith({.discountsEnabled = enabled});
}

QString CashRegisterDraft::setDiscountAmountEnabled(bool enabled)
{
    // Looks only at the other type, so the rule holds even while discounts as a whole are switched
    // off.
    if (!enabled && !m_settings.discountPercentEnabled)
        return oneDiscountType;
    m_settings = m_settings.copyWith({.discountAmountEnabled = enabled});
    return {};
}

QString CashRegisterDraft::setDiscountPercentEnabled(bool enabled)
{
    if (!enabled && !m_settings.discountAmountEnabled)
        return oneDiscountType;
    m_settings = m_settings.copyWith({.discountPercentEnabled = enabled});
    return {};
}

void CashRegisterDraft::setMaxDiscountPercent(double percent)
{
    m_settings = m_settings.copyWith({.maxDiscountPercent = percent});
}

void CashRegisterDraft::setCashDrawerEnabled(bool enabled)
{
    m_settings = m_settings.copyWith({.cashDrawerEnabled = enabled});
}

void CashRegisterDraft::setCashDrawerIp(const QString &text)
{
    m_settings = m_settings.copyWith({.cashDrawerIp = text.trimmed()});
}

void CashRegisterDraft::setCashDrawerPort(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // Bad input is replaced, not reported: "abc" fails to parse, "0" and "70000" fall outside the
    // range, and all three give 9100, while " 9200 " gives 9200.
    m_settings = m_settings.copyWith({.cashDrawerPort = ok && port >= 1 && port <= 65535 ? port : 9100});
}

void CashRegisterDraft::setCashDrawerKickHex(const QString &text)
{
    m_settings = m_settings.copyWith({.cashDrawerKickHex = text.trimmed()});
}

// The container is held by reference and read again after the fetch, so it must outlive the whole
// task. The draft is taken by value and can be changed without touching the page's copy.
QCoro::Task<core::SettingsActionResult> saveCashRegisterDraft(state::ProviderContainer &container,
                                                              payment::CashRegisterSettings draft)
{
    if (!container.read(auth::canManageDiscountSettingsProvider)) {
        try {
            const auto repository = container.read(payment::cashRegisterSettingsRepositoryProvider);
            auto fetching = repository->fetch();
            const payment::CashRegisterSettings newest = co_await fetching;
            // Only the four discount fields come from the store; payment methods and cash drawer
            // settings stay as the user edited them.
            draft = draft.copyWith({.discountsEnabled = newest.discountsEnabled,
                                    .discountPercentEnabled = newest.discountPercentEnabled,
                                    .discountAmountEnabled = newest.discountAmountEnabled,
                                    .maxDiscountPercent = newest.maxDiscountPercent});
        } catch (const std::exception &) {
            // Ends without saving: without the newest values, the save would write back the
            // discount settings the page had loaded.
            co_return core::SettingsActionResult::error(QStringLiteral("Erreur lors de l enregistrement caisse : ") +
                                                        docdb::userErrorText(std::current_exception()));
        }
    }
    const auto controller = container.read(payment::cashRegisterSettingsControllerProvider);
    auto saving = controller->saveSettings(std::move(draft));
    co_return co_await saving;
}

} // namespace general_settings
