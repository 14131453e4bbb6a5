/*
 * Decides from the table sessions whether a report may be finalised, and words the reason.
 * evaluate reads the sessions through an injected function and passes them to verdict, which needs
 * no service state. The provider supplies that function from the room sessions access.
 */
#include "report_finalization_guard_service.h"

#include "features/orders/application/orders_data_providers.h"
#include "features/orders/application/room_sessions_access.h"
#include "platform/state/provider_container.h"

namespace general_settings {

ReportFinalizationGuardResult ReportFinalizationGuardService::verdict(const QList<orders::RoomTableState> &sessions)
{
    ReportFinalizationGuardResult result;
    for (const auto &session : sessions) {
        // An open session without meaningful data does not block, yet its pending lines would
        // still be counted below.
        if (session.isOpen && !session.isClosed && session.hasMeaningfulData())
            ++result.openTables;
        result.pendingLines += session.pendingLineCount();
    }
    // With one open table and 2 pending lines the message names only the table, but the result
    // carries both counts. canFinalize stays false unless both are zero.
    if (result.openTables > 0) {
        result.message =
            QString::number(result.openTables) + QStringLiteral(" table(s) encore ouverte(s). Cloturez-les avant de finaliser.");
    } else if (result.pendingLines > 0) {
        result.message = QString::number(result.pendingLines)
            + QStringLiteral(" ligne(s) encore en attente d envoi. Envoyez-les avant de finaliser.");
    } else {
        result.canFinalize = true;
        result.message = QStringLiteral("Rapport pret a finaliser.");
    }
    return result;
}

QCoro::Task<ReportFinalizationGuardResult> ReportFinalizationGuardService::evaluate() const
{
    // The local copy lives in the task's frame, so the function and its captures survive even if
    // the service is destroyed during the read.
    const ReadTables read = m_readTables;
    auto reading = read();
    const QList<orders::RoomTableState> sessions = co_await reading;
    co_return verdict(sessions);
}

const state::Provider<std::shared_ptr<ReportFinalizationGuardService>> reportFinalizationGuardServiceProvider(
    QStringLiteral("reportFinalizationGuardServiceProvider"), [](state::Ref &ref) {
        const auto access = ref.watch(orders::roomSessionsAccessProvider);
        return std::make_shared<ReportFinalizationGuardService>([access] { return access->readTables(); });
    });

} // namespace general_settings
