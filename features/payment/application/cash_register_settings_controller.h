#pragma once

#include "core/actions/settings_action_result.h"
#include "features/payment/domain/cash_register_settings.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>

namespace state {
class ProviderContainer;
} // namespace state

namespace payment {

// Saving the cash-register settings and opening the network cash drawer. Services are
// read from the container at call time, so a change of restaurant is followed.
class CashRegisterSettingsController {
public:
    explicit CashRegisterSettingsController(state::ProviderContainer &container) : m_container(container) {}

    QCoro::Task<core::SettingsActionResult> saveSettings(CashRegisterSettings settings);
    // Sends the drawer's command bytes straight to its address: no print job, nothing
    // added to the bytes. Without settings the stored ones are read; errors of that
    // read and of the printer settings read reach the caller.
    QCoro::Task<core::SettingsActionResult> triggerCashDrawer(std::optional<CashRegisterSettings> settings = {});

    // The hexadecimal digits of the text, two per byte from the left; none when there
    // are no digits or an odd number of them.
    static std::optional<QByteArray> parseKickHex(const QString &text);

private:
    state::ProviderContainer &m_container;
};

} // namespace payment
