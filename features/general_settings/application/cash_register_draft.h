#pragma once

#include "core/actions/settings_action_result.h"
#include "features/payment/domain/cash_register_settings.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace state {
class ProviderContainer;
} // namespace state

namespace general_settings {

// The working copy of the cash-register settings page and the rules of its edits. A refused
// edit leaves the copy as it was and gives the French reason; an accepted one gives nothing.
class CashRegisterDraft {
public:
    explicit CashRegisterDraft(payment::CashRegisterSettings settings) : m_settings(std::move(settings)) {}

    const payment::CashRegisterSettings &settings() const { return m_settings; }

    QString setPaymentMethodEnabled(const QString &key, bool enabled);
    // Appends a custom method; its key is made unique with "_2", "_3" ...
    QString addCustomMethod(const QString &label);
    // System methods are never removed.
    void removeCustomMethod(const QString &key);

    void setDiscountsEnabled(bool enabled);
    QString setDiscountAmountEnabled(bool enabled);
    QString setDiscountPercentEnabled(bool enabled);
    void setMaxDiscountPercent(double percent);

    void setCashDrawerEnabled(bool enabled);
    void setCashDrawerIp(const QString &text);
    // Not a number, or outside 1..65535: 9100.
    void setCashDrawerPort(const QString &text);
    void setCashDrawerKickHex(const QString &text);

private:
    payment::CashRegisterSettings m_settings;
};

// Saves the working copy. A user who may not manage discounts saves the newest stored
// discount settings in place of those the page loaded, so as not to undo an
// administrator's change made meanwhile.
QCoro::Task<core::SettingsActionResult> saveCashRegisterDraft(state::ProviderContainer &container,
                                                              payment::CashRegisterSettings draft);

} // namespace general_settings
