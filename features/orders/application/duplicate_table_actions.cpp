/*
 * Settles a conflict between sessions that look like the same table, by marking them as distinct
 * or by folding some into one. keepTablesSeparate writes each session on its own and is content
 * with one success, while mergeTables puts all of them in a single updateTables call. The lookups
 * before a merge only filter the request: mergeWrites decides again on the sessions read from the
 * store. It reports a refusal as a StateError code, which mergeTables turns into a French answer.
 */
#include "duplicate_table_actions.h"

#include "features/orders/data/room_orders_repository.h"

#include "core/time/clock.h"
#include "features/orders/domain/store_errors.h"
#include "features/orders/domain/room_table_state_labels.h"

namespace orders {

namespace {

const QString kDestinationNotFound = QStringLiteral("Table destination introuvable.");
const QString kNothingToMerge = QStringLiteral("Aucune table a fusionner.");
// These two are internal codes, compared in the catch block of mergeTables and never shown; the
// two texts above are their visible counterparts.
const QString kDestinationMissingError = QStringLiteral("merge_destination_missing");
const QString kNoSourceError = QStringLiteral("merge_no_source");

using TableWrites = QList<FirestoreRoomOrdersStore::TableWrite>;

// Folds the stored sources (those still stored) into the stored destination.
TableWrites mergeWrites(const QList<std::optional<RoomTableState>> &read, const QDateTime &now)
{
    // The list follows the ids given to updateTables: the destination comes first, then the
    // sources, and an empty optional stands for a session no longer stored.
    if (!read.first())
        throw StateError(kDestinationMissingError);
    const RoomTableState &destination = *read.first();
    QList<RoomTableState> sources;
    for (qsizetype i = 1; i < read.size(); ++i) {
        if (read.at(i))
            sources.append(*read.at(i));
    }
    // Without this check the destination would be rewritten although nothing was merged into it.
    if (sources.isEmpty())
        throw StateError(kNoSourceError);

    QStringList sourceIds;
    RoomTableState merged = destination;
    // Each source is folded into the result of the previous one: for destination A and sources B
    // and C, B goes into A, then C into that result. Starting from the destination each time would
    // keep only the last source.
    for (const RoomTableState &source : std::as_const(sources)) {
        sourceIds.append(source.id);
        merged = mergedTable(merged, source, now);
    }
    const QStringList pairKeys = buildPairKeys(destination.id, sourceIds);
    // The destination must stay the first write, because mergeTables names the first returned
    // table in its answer.
    TableWrites writes{{merged, QStringLiteral("merge_table_destination")}};
    for (const RoomTableState &source : std::as_const(sources))
        writes.append({emptiedMergeSource(source, destination.id, pairKeys, now), QStringLiteral("merge_table_source")});
    return writes;
}

} // namespace

DuplicateTableActions::DuplicateTableActions(std::shared_ptr<RoomOrderController> controller)
    : m_core(std::move(controller))
{
}

QCoro::Task<QString> DuplicateTableActions::keepTablesSeparate(RoomTableDuplicateConflict conflict)
{
    const RoomOrderActionsCore core = m_core;
    const QStringList keys = conflict.pairKeys();
    const QDateTime now = core.now();
    bool anyWritten = false;
    QString refusal;
    for (const RoomTableState &table : std::as_const(conflict.tables)) {
        // The sessions are written one after the other, not in one transaction, so a refusal on
        // one does not undo the others.
        auto write = core.repository().updateTableReporting(
            QStringLiteral("review_duplicate_table_conflict"), table.id, [keys, now](const RoomTableState &stored) {
                // The keys are added to those of the stored session, not of the conflict's copy,
                // so pairs reviewed meanwhile on another device are kept.
                return stored.copyWith(
                    {.reviewedDuplicatePairKeys = withReviewedPairKeys(stored.reviewedDuplicatePairKeys, keys),
                     .updatedAt = now});
            });
        const RoomTableWriteResult result = co_await write;
        anyWritten = anyWritten || result.written;
        // A later refusal replaces an earlier one, and it is shown only if no session could be
        // written.
        if (!result.written)
            refusal = result.message;
    }
    // The reviewed set is a union over all sessions: one session holding the keys settles the pairs.
    if (!anyWritten && !refusal.isEmpty())
        co_return refusal;
    co_return QStringLiteral("Ces tables resteront separees sur tous les appareils.");
}

QCoro::Task<QString> DuplicateTableActions::mergeTables(QString destinationTableId, QStringList sourceTableIds)
{
    const RoomOrderActionsCore core = m_core;
    auto findDestination = core.findTable(destinationTableId);
    const std::optional<RoomTableState> destination = co_await findDestination;
    if (!destination)
        co_return kDestinationNotFound;
    QStringList kept;
    for (const QString &id : std::as_const(sourceTableIds)) {
        auto find = core.findTable(id);
        const std::optional<RoomTableState> source = co_await find;
        // Drops sources that are not found, the destination itself and repeats: for destination A,
        // the request A, B, B leaves only B. A destination among its own sources would be merged
        // into itself and then emptied.
        if (source && source->id != destinationTableId && !kept.contains(source->id))
            kept.append(source->id);
    }
    if (kept.isEmpty())
        co_return kNothingToMerge;

    // One time for the whole merge, drawn by each run of its transaction.
    const std::shared_ptr<const core::Clock> clock = core.clock();
    RoomTablesWriteResult result;
    try {
        // The destination id goes first, the order mergeWrites relies on.
        auto write = core.repository().updateTables(QStringList{destination->id} + kept,
                                                    [clock](const QList<std::optional<RoomTableState>> &read) {
                                                        return mergeWrites(read, clock->now());
                                                    });
        result = co_await write;
    } catch (const StateError &error) {
        // A session found by the lookups can be gone when the transaction reads it, so these cases
        // get the same answers as above. Any other StateError goes on to the caller.
        if (error.message() == kDestinationMissingError)
            co_return kDestinationNotFound;
        if (error.message() == kNoSourceError)
            co_return kNothingToMerge;
        throw;
    }
    if (!result.written)
        co_return result.message;
    co_return QString::number(result.tables.size()) + QStringLiteral(" tables fusionnees dans ")
        + openedAtLabel(result.tables.first()) + QStringLiteral(".");
}

} // namespace orders
