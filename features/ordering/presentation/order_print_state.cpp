/*
 * Derives print facts for the order page: which lines have a ticket waiting or scheduled, which
 * delayed print times a takeaway may be offered, and what text a failed action shows. The current
 * time comes from the caller; nothing here reads the clock.
 */
#include "order_print_state.h"

#include "features/printing/application/room_print_service.h"
#include "platform/docdb/french_error_texts.h"

#include <algorithm>
#include <map>

namespace ordering {

using catalog::PrinterRole;
using printing::PrinterQueuedJobStatus;

namespace {

QString formatDayTime(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("dd/MM HH:mm"));
}

} // namespace

QHash<QString, LinePrintQueueState> linePrintQueueStates(const QList<printing::PrinterQueuedJob> &queued,
                                                         printing::Instant now)
{
    QHash<QString, LinePrintQueueState> states;
    for (const auto &job : queued) {
        if (job.status != PrinterQueuedJobStatus::pending || job.sourceLineIds.isEmpty())
            continue;
        // A job without a time, or whose time has come, counts as printing; only a strictly later
        // one is scheduled.
        const bool future = job.scheduledAt && *job.scheduledAt > now;
        for (const auto &lineId : job.sourceLineIds) {
            // Several jobs may name one line, so its state is merged: the earliest future time
            // wins, and isPrinting can be set beside it.
            auto state = states.value(lineId);
            if (future)
                state.scheduledAt = state.scheduledAt ? std::min(*state.scheduledAt, *job.scheduledAt) : *job.scheduledAt;
            else
                state.isPrinting = true;
            states.insert(lineId, state);
        }
    }
    return states;
}

bool isConfirmedPrintOutcome(const std::optional<QString> &code, bool success)
{
    return printing::isConfirmedPrintOutcome({.success = success, .code = code});
}

QList<ProductionScheduleOption> productionPrintScheduleOptions(const orders::RoomTableState &session, const QDateTime &now)
{
    QList<ProductionScheduleOption> options;
    if (session.sessionKind != orders::OrderSessionKind::takeaway || !session.deliveryAt ||
        now.secsTo(*session.deliveryAt) < 15 * 60)
        return options;
    // A choice must lie at least 15 minutes ahead. With delivery at 19:00 and now 18:20, 15
    // minutes before is 18:45 and stays; 30 minutes before is 18:30, only 10 minutes away, and is
    // dropped.
    for (const int delay : {15, 30, 45, 60}) {
        const QDateTime at = session.deliveryAt->addSecs(-qint64(delay) * 60);
        if (now.secsTo(at) < 15 * 60)
            continue;
        options.append({delay, at, delay == 60 ? QStringLiteral("1 h avant") : QStringLiteral("%1 min avant").arg(delay),
                        QStringLiteral("Sortie a ") + formatDayTime(at)});
    }
    return options;
}

QString printActionErrorMessage(const std::exception_ptr &error)
{
    try {
        // Rethrowing gives access to the type behind the pointer, which must not be null. The
        // first matching handler wins, so the store error stands ahead of the general one.
        std::rethrow_exception(error);
    } catch (const docdb::CloudError &storeError) {
        return QStringLiteral("Erreur impression serveur (") + storeError.code() + QStringLiteral(") : ") +
               docdb::frenchErrorText(storeError);
    } catch (const std::exception &other) {
        return QStringLiteral("Erreur impression : ") + QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Erreur impression : erreur inconnue");
    }
}

} // namespace ordering
