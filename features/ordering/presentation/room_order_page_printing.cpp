#include "room_order_page_model.h"

#include "core/time/clock.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/orders/application/room_order_print_actions.h"
#include "features/orders/domain/room_order_send_status.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/state/provider_container.h"

namespace orders {

using catalog::PrinterRole;

namespace {

QStringList idsOf(const QList<RoomOrderLine> &lines)
{
    QStringList ids;
    for (const auto &line : lines)
        ids.append(line.id);
    return ids;
}

QStringList idsRoutedTo(const RoomTableState &session, PrinterRole role)
{
    QStringList ids;
    for (const auto &line : session.lines)
        if (line.printerRoles.contains(role.storageValue()))
            ids.append(line.id);
    return ids;
}

std::optional<printing::Instant> instantOf(const ProductionPrintScheduleChoice &choice)
{
    if (!choice.scheduledAt)
        return std::nullopt;
    return printing::Instant::fromDateTime(*choice.scheduledAt);
}

QVariantMap scheduleSheetProperties(const RoomTableState &session, const QList<ProductionScheduleOption> &options)
{
    QVariantList rows{QVariantMap{{QStringLiteral("name"), QStringLiteral("Imprimer maintenant")}}};
    for (const auto &option : options)
        rows.append(QVariantMap{{QStringLiteral("name"), option.title}, {QStringLiteral("detail"), option.subtitle}});
    return {{QStringLiteral("title"), QStringLiteral("Impression production")},
            {QStringLiteral("subtitle"),
             QStringLiteral("Livraison prevue le ") +
                 session.deliveryAt->toLocalTime().toString(QStringLiteral("dd/MM HH:mm"))},
            {QStringLiteral("options"), rows}};
}

} // namespace

QCoro::Task<std::optional<ProductionPrintScheduleChoice>> RoomOrderPageModel::askProductionPrintSchedule(
    RoomTableState session)
{
    const auto options = productionPrintScheduleOptions(session, services().clock->now());
    if (options.isEmpty())
        co_return ProductionPrintScheduleChoice{};
    const auto properties = scheduleSheetProperties(session, options);
    const QString overlayKind = QStringLiteral("productionSchedule");
    const auto answer = co_await m_overlays->ask(overlayKind, properties);
    if (!answer)
        co_return std::nullopt;
    const int index = answer->toInt();
    if (index <= 0 || index > options.size())
        co_return ProductionPrintScheduleChoice{};
    co_return ProductionPrintScheduleChoice{options[index - 1].scheduledAt};
}

QCoro::Task<void> RoomOrderPageModel::runSend()
{
    if (m_sendAll)
        co_return;
    m_sendAll = true;
    rebuild();
    const auto guard = m_guard;
    const auto s = services();
    const QString tableId = m_tableId;
    QString message;
    try {
        const auto session = latestSession();
        const auto choice = co_await askProductionPrintSchedule(session);
        if (!choice || !guard.isMounted()) {
            if (guard.isMounted()) {
                m_sendAll = false;
                rebuild();
            }
            co_return;
        }
        QList<RoomOrderLine> lines;
        for (const auto &line : pendingLinesForAll(session))
            if (line.sendStatus == RoomLineSendStatus::pending)
                lines.append(line);
        const QStringList handed = idsOf(lines);
        const auto batch = co_await s.port->printAllPending(lines, instantOf(*choice), session);
        RoomOrderPrintActions actions(s.controller);
        const auto bar = confirmedLineIdsForRole(batch, PrinterRole::bar, handed);
        const auto kitchen = confirmedLineIdsForRole(batch, PrinterRole::cuisine, handed);
        if (bar && kitchen) {
            co_await actions.markPendingAllAsSent(tableId, handed);
        } else {
            if (bar)
                co_await actions.markPendingBarAsSent(tableId, handed);
            if (kitchen)
                co_await actions.markPendingKitchenAsSent(tableId, handed);
        }
        message = batch.message;
    } catch (...) {
        message = printActionErrorMessage(std::current_exception());
    }
    s.show(message);
    if (guard.isMounted()) {
        m_sendAll = false;
        rebuild();
    }
}

QCoro::Task<void> RoomOrderPageModel::runMenuEntry(QString value)
{
    if (value == QLatin1String("bar"))
        co_await runRoleSend(PrinterRole::bar);
    else if (value == QLatin1String("kitchen"))
        co_await runRoleSend(PrinterRole::cuisine);
    else if (value == QLatin1String("claim_suite"))
        co_await runSuiteClaim();
    else if (value == QLatin1String("print_scheduled_now"))
        co_await runPrintScheduledNow();
    else if (value == QLatin1String("retry_bar_print"))
        co_await runRetry(PrinterRole::bar);
    else if (value == QLatin1String("retry_kitchen_print"))
        co_await runRetry(PrinterRole::cuisine);
    else if (value == QLatin1String("note"))
        co_await runNote(false);
    else if (value == QLatin1String("note_duplicate"))
        co_await runNote(true);
}

std::optional<QString> RoomOrderPageModel::blockMessage(PrinterRole role) const
{
    const auto queued = queuedJobs();
    const auto cloud = cloudJobs();
    const auto candidates = failedPrintRetryCandidatesForRole(cloud, queued, role, m_tableId);
    if (hasPendingPrintForRole(cloud, queued, role, m_tableId) || !candidates.isEmpty())
        return queuedPrintBlockMessage(role, !candidates.isEmpty());
    return std::nullopt;
}

QCoro::Task<void> RoomOrderPageModel::runRoleSend(PrinterRole role)
{
    const auto s = services();
    if (const auto blocked = blockMessage(role)) {
        s.show(*blocked);
        co_return;
    }
    bool &flag = role == PrinterRole::bar ? m_flags.bar : m_flags.kitchen;
    if (flag)
        co_return;
    flag = true;
    rebuild();
    const auto guard = m_guard;
    const QString tableId = m_tableId;
    QString message;
    try {
        const auto session = latestSession();
        const auto choice = co_await askProductionPrintSchedule(session);
        if (choice && guard.isMounted()) {
            const auto lines = pendingLinesForRole(session, role);
            const QStringList handed = idsOf(lines);
            const auto result = co_await s.port->printKitchenOrBar(lines, role, session, instantOf(*choice));
            if (isConfirmedPrintOutcome(result.code, result.success)) {
                RoomOrderPrintActions actions(s.controller);
                if (role == PrinterRole::bar)
                    co_await actions.markPendingBarAsSent(tableId, handed);
                else
                    co_await actions.markPendingKitchenAsSent(tableId, handed);
            }
            message = result.message;
        }
    } catch (...) {
        message = printActionErrorMessage(std::current_exception());
    }
    s.show(message);
    if (guard.isMounted()) {
        (role == PrinterRole::bar ? m_flags.bar : m_flags.kitchen) = false;
        rebuild();
    }
}

QCoro::Task<void> RoomOrderPageModel::runSuiteClaim()
{
    const auto s = services();
    if (const auto blocked = blockMessage(PrinterRole::cuisine)) {
        s.show(*blocked);
        co_return;
    }
    if (m_flags.kitchen)
        co_return;
    m_flags.kitchen = true;
    rebuild();
    const auto guard = m_guard;
    const QString tableId = m_tableId;
    QString message;
    try {
        const auto result = co_await s.port->printSuiteClaim(latestSession());
        if (isConfirmedPrintOutcome(result.code, result.success)) {
            RoomOrderPrintActions actions(s.controller);
            co_await actions.markSuiteClaimed(tableId);
        }
        message = result.message;
    } catch (...) {
        message = printActionErrorMessage(std::current_exception());
    }
    s.show(message);
    if (guard.isMounted()) {
        m_flags.kitchen = false;
        rebuild();
    }
}

QCoro::Task<void> RoomOrderPageModel::runPrintScheduledNow()
{
    const auto s = services();
    try {
        const auto result = co_await s.port->printScheduledJobsNowForTable(m_tableId);
        s.show(result.message);
    } catch (...) {
        s.show(printActionErrorMessage(std::current_exception()));
    }
}

QCoro::Task<void> RoomOrderPageModel::runRetry(PrinterRole role)
{
    bool &flag = role == PrinterRole::bar ? m_flags.bar : m_flags.kitchen;
    if (flag)
        co_return;
    flag = true;
    rebuild();
    const auto guard = m_guard;
    const auto s = services();
    try {
        const auto candidates = failedPrintRetryCandidatesForRole(cloudJobs(), queuedJobs(), role, m_tableId);
        const QString message = co_await retryFailedQueuedPrintsForRole(s, candidates, role, m_tableId);
        s.show(message);
    } catch (...) {
        s.show(printActionErrorMessage(std::current_exception()));
    }
    if (guard.isMounted()) {
        (role == PrinterRole::bar ? m_flags.bar : m_flags.kitchen) = false;
        rebuild();
    }
}

QCoro::Task<QString> RoomOrderPageModel::retryFailedQueuedPrintsForRole(Services services,
                                                                       QList<FailedPrintRetryCandidate> candidates,
                                                                       PrinterRole role, QString tableId)
{
    if (candidates.isEmpty())
        co_return QStringLiteral("Aucun ticket ") + role.storageValue() + QStringLiteral(" a retenter.");
    int successes = 0;
    QString lastFailure;
    for (const auto &candidate : candidates) {
        const auto result = co_await services.port->retryJob(candidate.jobId);
        if (isConfirmedPrintOutcome(result.code, result.success)) {
            ++successes;
            // A job that names no line marks nothing: lines added since stay to be sent.
            if (!candidate.sourceLineIds.isEmpty()) {
                RoomOrderPrintActions actions(services.controller);
                co_await actions.markPendingLineIdsForRoleAsSent(tableId, candidate.sourceLineIds, role);
            }
        } else {
            lastFailure = result.message;
        }
    }
    if (successes == 0)
        co_return lastFailure.isEmpty() ? QStringLiteral("Impression toujours indisponible.") : lastFailure;
    if (successes == 1)
        co_return QStringLiteral("Impression retentee avec succes.");
    co_return QStringLiteral("%1 impressions retentees avec succes.").arg(successes);
}

QCoro::Task<void> RoomOrderPageModel::runNote(bool duplicate)
{
    if (m_flags.cash)
        co_return;
    m_flags.cash = true;
    rebuild();
    const auto guard = m_guard;
    const auto s = services();
    const QString tableId = m_tableId;
    try {
        auto session = latestSession();
        bool allowed = true;
        if (session.isClosed) {
            const auto guardService = container()->read(sensitiveActionGuardServiceProvider);
            const auto verdict = co_await guardService->evaluate(RoomOrdersSensitiveAction::finalReceipt, tableId);
            allowed = verdict.allowed;
            if (!allowed)
                s.show(verdict.message.trimmed().isEmpty()
                           ? QStringLiteral("Impression bloquee. Resynchronisez puis recommencez.")
                           : verdict.message);
            else if (guard.isMounted())
                session = latestSession();
        }
        if (allowed)
            s.show(co_await s.port->printCashReceipt(session, duplicate));
    } catch (...) {
        // The server away, say: the note is not printed and the screen says so.
        s.show((duplicate ? QStringLiteral("Duplicata non imprime : ") : QStringLiteral("Note non imprimee : "))
               + docdb::userErrorText(std::current_exception()));
    }
    if (guard.isMounted()) {
        m_flags.cash = false;
        rebuild();
    }
}

QCoro::Task<bool> RoomOrderPageModel::confirmScheduledPrintChange(bool regenerate)
{
    const QString text =
        regenerate ? QStringLiteral("Cette commande a deja une impression programmee. Si vous continuez, l ancien ticket "
                                    "programme sera remplace par un nouveau ticket avec les informations a jour.")
                   : QStringLiteral("Cette commande a une impression programmee. Si vous continuez, le ticket programme "
                                    "sera annule.");
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), QStringLiteral("Impression programmee"));
    properties.insert(QStringLiteral("text"), text);
    const QString overlayKind = QStringLiteral("scheduledPrintChange");
    const auto answer = co_await m_overlays->ask(overlayKind, properties);
    co_return answer && answer->toBool();
}

QCoro::Task<bool> RoomOrderPageModel::runWithScheduledPrintGuard(std::function<QCoro::Task<void>()> change,
                                                                 bool regenerate)
{
    const auto guard = m_guard;
    const auto s = services();
    const QString tableId = m_tableId;
    const auto scheduled = scheduledPrintJobsForReplacement(queuedJobs(), printing::Instant{s.clock->nowMicros()});
    if (!scheduled.isEmpty()) {
        const bool confirmed = co_await confirmScheduledPrintChange(regenerate);
        if (!confirmed || !guard.isMounted())
            co_return false;
    }
    co_await change();
    // The tickets follow the change even when the page closed meanwhile: a cancelled
    // order must not print its scheduled ticket.
    if (!scheduled.isEmpty()) {
        if (regenerate)
            co_await refreshScheduledPrintsAfterMutation(s, scheduled, tableId);
        else
            co_await s.port->cancelScheduledJobsForTable(tableId);
    }
    co_return true;
}

QCoro::Task<void> RoomOrderPageModel::refreshScheduledPrintsAfterMutation(Services services,
                                                                         QList<printing::PrinterQueuedJob> scheduledJobs,
                                                                         QString tableId)
{
    std::optional<RoomTableState> session;
    for (const auto &table : services.controller->tables())
        if (table.id == tableId)
            session = table;
    if (!session || !session->isOpen || session->lines.isEmpty()) {
        co_await services.port->cancelScheduledJobsForTable(tableId);
        co_return;
    }
    const auto batch = co_await services.port->replaceScheduledProductionPrints(scheduledJobs, *session);
    RoomOrderPrintActions actions(services.controller);
    if (const auto bar = confirmedLineIdsForRole(batch, PrinterRole::bar, idsRoutedTo(*session, PrinterRole::bar)))
        co_await actions.markPendingBarAsSent(tableId, *bar);
    if (const auto kitchen =
            confirmedLineIdsForRole(batch, PrinterRole::cuisine, idsRoutedTo(*session, PrinterRole::cuisine)))
        co_await actions.markPendingKitchenAsSent(tableId, *kitchen);
    services.show(batch.message);
}

} // namespace orders
