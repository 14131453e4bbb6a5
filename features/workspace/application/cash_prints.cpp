/*
 * Tracks by session id which cash notes are printing, and opens the cash drawer. A
 * beginCashPrint() that returned true must be matched by endCashPrint(), or that session is
 * refused from then on.
 */
#include "cash_prints.h"

#include "features/payment/application/cash_register_settings_controller.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "platform/state/provider_container.h"

#include <QPointer>

namespace workspace {

CashPrints::CashPrints(state::ProviderContainer &container, const TicketSources &sources, QObject *parent)
    : QObject(parent), m_container(container), m_sources(sources)
{
}

bool CashPrints::beginCashPrint(const QString &sessionId)
{
    if (m_inFlight.contains(sessionId))
        return false;
    m_inFlight.insert(sessionId);
    emit changed();
    return true;
}

void CashPrints::endCashPrint(const QString &sessionId)
{
    m_inFlight.remove(sessionId);
    emit changed();
}

QCoro::Task<void> CashPrints::openCashDrawer()
{
    // This object may be destroyed while the drawer call is awaited, so the pointer is tested
    // before the signal is emitted.
    QPointer<CashPrints> alive(this);
    const auto controller = m_container.read(payment::cashRegisterSettingsControllerProvider);
    const core::SettingsActionResult result = co_await controller->triggerCashDrawer(m_sources.cashSettings());
    if (alive)
        emit messageShown(result.message);
}

} // namespace workspace
