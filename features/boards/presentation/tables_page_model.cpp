/*
 * Turns the open table sessions into the maps and chips that the board displays, and runs the
 * board's actions on them. The overrides give the base class its session source, cells, chips and
 * labels. When the sessions change, the first duplicate conflict is cached twice, as a domain
 * value and as a map for QML, and the keep and merge actions later work from that cached value.
 * Opening a table is a coroutine framed by the creating flag: beginNewTable raises it, and
 * cancelNewTable or the end of the flow lowers it.
 */
#include "tables_page_model.h"

#include "board_providers.h"

#include "features/orders/application/duplicate_table_actions.h"
#include "features/orders/application/room_order_controller.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/room_session_list_providers.h"
#include "features/orders/application/room_table_duplicate_providers.h"
#include "features/orders/domain/room_table_state_labels.h"
#include "platform/state/provider_container.h"

#include <QDebug>

#include <algorithm>

namespace boards {

namespace {

// A session missing from the map passes nullopt, which keeps "no suffix" distinct from a suffix
// that is present.
QString labelWithSuffix(const RoomTableState &session, const QHash<QString, QString> &suffixes)
{
    const auto found = suffixes.constFind(session.id);
    return orders::openedAtLabelWithSuffix(session, found == suffixes.constEnd() ? std::nullopt
                                                                                 : std::optional<QString>(*found));
}

} // namespace

// The order matters beyond display: the first session becomes the merge destination and the rest
// become its sources. A session without an opening time counts as opened in 1970, so openings of
// 12:05, none and 12:00 come out as none, 12:00, 12:05.
QList<RoomTableState> conflictSheetOrder(const orders::RoomTableDuplicateConflict &conflict)
{
    QList<RoomTableState> sessions = conflict.tables;
    const auto openedAt = [](const RoomTableState &session) {
        return session.openedAt.value_or(QDateTime::fromMSecsSinceEpoch(0));
    };
    // Stable, so sessions opened at the same moment keep the conflict's own order. The sheet and
    // the later merge each sort the same conflict and must agree on the destination.
    std::stable_sort(sessions.begin(), sessions.end(),
                     [&](const RoomTableState &a, const RoomTableState &b) { return openedAt(a) < openedAt(b); });
    return sessions;
}

// Lists the sessions in the conflict's own order, not in the sheet's oldest-first order.
QString conflictBannerText(const orders::RoomTableDuplicateConflict &conflict, const QHash<QString, QString> &suffixes)
{
    QStringList labels;
    for (const RoomTableState &session : conflict.tables)
        labels.append(labelWithSuffix(session, suffixes));
    return conflict.label() + QStringLiteral(" a plusieurs sessions: ") + labels.join(QStringLiteral(" • "));
}

const state::Provider<QList<RoomTableState>> &TablesPageModel::sessionsProvider() const
{
    return orders::openRoomTablesProvider;
}

void TablesPageModel::scopeAttached()
{
    // After the base, which drops every earlier subscription: unfollowed, the conflicts would
    // be worked out anew from all sessions on every redraw.
    SessionBoardModel::scopeAttached();
    follow(orders::roomTableDuplicateConflictsProvider);
}

// Works out the cached conflict again and returns whether the map shown to QML differs from the
// previous one. The comparison covers the displayed values only; m_firstConflict is replaced even
// when the result is false.
bool TablesPageModel::sessionsChanged()
{
    // Copied before the clear below, as the old map is needed for the comparison at both exits.
    const QVariantMap before = m_conflict;
    const auto conflicts = container()->read(orders::roomTableDuplicateConflictsProvider);
    m_firstConflict.reset();
    m_conflict.clear();
    // Without a conflict the map stays empty, so this is true only if a conflict was displayed
    // until now.
    if (conflicts.isEmpty())
        return before != m_conflict;
    // One conflict is offered at a time. When it leaves the provider's list, the next one moves to
    // the front and is picked up by the next call.
    const orders::RoomTableDuplicateConflict &first = conflicts.first();
    m_firstConflict = first;
    QVariantList rows;
    // The conflict must hold at least one session, because first() is called on this list for the
    // merge label.
    const QList<RoomTableState> ordered = conflictSheetOrder(first);
    for (const RoomTableState &session : ordered) {
        // The destination flag marks the row whose id equals that of the oldest session; the merge
        // label below names that same session.
        rows.append(QVariantMap{
            {QStringLiteral("destination"), session.id == ordered.first().id},
            {QStringLiteral("title"), labelWithSuffix(session, sessions().suffixes())},
            {QStringLiteral("subtitle"), QString::number(session.lines.size()) + QStringLiteral(" lignes • ") +
                                             QString::number(session.covers) + QStringLiteral(" cvt • ") +
                                             amountText(session.total()) + QStringLiteral(" EUR")}});
    }
    m_conflict = {{QStringLiteral("text"), conflictBannerText(first, sessions().suffixes())},
                  {QStringLiteral("sheetText"),
                   first.label() + QStringLiteral(" semble ouverte sur plusieurs appareils. Vous pouvez la fusionner "
                                                  "dans la plus ancienne ou garder les sessions separees.")},
                  {QStringLiteral("rows"), rows},
                  {QStringLiteral("mergeLabel"),
                   QStringLiteral("Fusionner dans ") + labelWithSuffix(ordered.first(), sessions().suffixes())}};
    return before != m_conflict;
}

// The fields of cellFor's cells.
TablesPageModel::TablesPageModel(QObject *parent)
    : SessionBoardModel(*this, {"number", "tracking", "covers", "bottom", "pending", "selected", "badge", "badgeCount"}, parent)
{
}

// The keys have to match the field names given to the constructor, with "id" in addition. The
// bottom line shows the trimmed note if there is one, else the opening label: "  Terrasse " gives
// "Terrasse", while a note of blanks gives the label.
QVariantMap TablesPageModel::cellFor(const RoomTableState &session, const OrderSyncUiStatus &status,
                                     const std::optional<QString> &suffix, bool selected) const
{
    const QString note = session.tableNote.value_or(QString()).trimmed();
    const StatusBadge badge = tableStatusBadge(status);
    return {{QStringLiteral("id"), session.id},
            {QStringLiteral("number"), boardNumberText(session)},
            {QStringLiteral("tracking"), trackingText(session)},
            {QStringLiteral("covers"), QString::number(session.covers) + QStringLiteral(" cvt")},
            {QStringLiteral("bottom"), note.isEmpty() ? orders::openedAtLabelWithSuffix(session, suffix) : note},
            {QStringLiteral("pending"), session.hasPendingLines()},
            {QStringLiteral("selected"), selected},
            {QStringLiteral("badge"), badgeName(badge.kind)},
            {QStringLiteral("badgeCount"), badge.count}};
}

// Hiding the total empties only the short text of the payments chip; its last argument carries the
// amount in both states.
QVariantList TablesPageModel::summaryChipsFor(const QList<RoomTableState> &sessions) const
{
    const TablesPageSummary summary = tablesPageSummary(sessions);
    const QString total = amountText(summary.totalAmount) + QStringLiteral(" EUR");
    return {chip(QStringLiteral("table"), QString::number(summary.openTableCount),
                 QString::number(summary.openTableCount) + QStringLiteral(" tables ouvertes")),
            chip(QStringLiteral("people"), QString::number(summary.coverCount),
                 QString::number(summary.coverCount) + QStringLiteral(" couverts")),
            chip(QStringLiteral("send"), QString::number(summary.pendingTableCount),
                 QString::number(summary.pendingTableCount) + QStringLiteral(" a envoyer")),
            chip(QStringLiteral("payments"), m_totalShown ? total : QString(), QStringLiteral("Total ") + total)};
}

// A count of zero adds no chip, so a status with nothing pending or failed gives an empty list.
// Pending tickets come before failed ones.
QVariantList TablesPageModel::previewChipsFor(const OrderSyncUiStatus &status) const
{
    QVariantList chips;
    if (status.pendingCount > 0)
        chips.append(chip(QStringLiteral("printer"), dueTicketsLabel(status.pendingCount), {}, QStringLiteral("amber")));
    if (status.failedCount > 0)
        chips.append(chip(QStringLiteral("printFailed"), failedPrintPreviewLabel(status), {}, QStringLiteral("red")));
    return chips;
}

QString TablesPageModel::openLabelFor(const RoomTableState &session) const
{
    return session.hasPendingLines() ? QStringLiteral("Ouvrir et envoyer la table") : QStringLiteral("Ouvrir la table");
}

// The rebuild is needed because summaryChipsFor reads the flag only when the chips are made.
void TablesPageModel::toggleTotal()
{
    m_totalShown = !m_totalShown;
    rebuild();
}

// Null while the model has no container, so each caller checks the result before starting an
// action.
std::shared_ptr<orders::RoomOrderController> TablesPageModel::controller() const
{
    auto *providers = container();
    return providers ? providers->read(orders::roomOrderControllerProvider) : nullptr;
}

// Only reserves the flow; no table exists yet. After a true result, cancelNewTable or openNewTable
// has to follow, or the flag stays up and the next call is refused.
bool TablesPageModel::beginNewTable()
{
    if (creating() || !container())
        return false;
    setCreating(true);
    return true;
}

void TablesPageModel::cancelNewTable()
{
    setCreating(false);
}

// Expects the flag to be up already from beginNewTable. Without a controller the coroutine that
// would lower it never starts, so it is lowered here.
void TablesPageModel::openNewTable(qint64 covers, const QString &note)
{
    auto orderController = controller();
    if (!orderController) {
        setCreating(false);
        return;
    }
    runOpenNewTable(QPointer<TablesPageModel>(this), std::move(orderController), covers, note);
}

// Static and with parameters by value because the flow can outlive both its caller and the model.
// The shared pointer keeps the controller alive across the awaits, and the QPointer turns null
// once the model is deleted.
QCoro::Task<void> TablesPageModel::runOpenNewTable(QPointer<TablesPageModel> self,
                                                   std::shared_ptr<orders::RoomOrderController> controller,
                                                   qint64 covers, QString note)
{
    try {
        auto adding = controller->addTable();
        const orders::RoomSessionCreationResult created = co_await adding;
        // If the board went away during the creation, the table stays as created and the remaining
        // steps are skipped.
        if (self) {
            const QString id = created.state.id;
            self->select(id);
            // Zero means that no number was entered, and the new table then keeps the cover count
            // it was created with.
            if (covers > 0) {
                auto settingCovers = controller->setCovers(id, covers);
                co_await settingCovers;
            }
            if (!note.trimmed().isEmpty()) {
                auto settingNote = controller->setTableNote(id, note.trimmed());
                co_await settingNote;
            }
            // The model may have been deleted during the two awaits above, so the earlier check no
            // longer holds here.
            if (self)
                openRoomOrderPage(self->scope(), id);
        }
    } catch (const orders::RoomOrderCreationBlocked &blocked) {
        // A blocked creation is told to the user with its own message; other exceptions only reach
        // the log.
        if (self)
            self->showMessage(blocked.message());
    } catch (const std::exception &error) {
        // Nothing waits for this flow: the error is logged and the button works again.
        qWarning() << "Opening a new table failed:" << error.what();
    }
    // Reached after success and after either handled exception, so the next beginNewTable is
    // accepted again.
    if (self)
        self->setCreating(false);
}

// Does nothing without a controller or a cached conflict.
void TablesPageModel::keepFirstConflictSeparate()
{
    auto orderController = controller();
    if (!orderController || !m_firstConflict)
        return;
    // The conflict is captured by copy, because sessionsChanged can reset m_firstConflict while
    // the action is still running.
    showAnswer(QPointer<TablesPageModel>(this), orders::DuplicateTableActions(orderController),
               [conflict = *m_firstConflict](orders::DuplicateTableActions &actions) {
                   return actions.keepTablesSeparate(conflict);
               });
}

// Sorts the cached conflict just as the sheet does. With A opened at 12:00 and B at 12:05, the
// destination is A and the sources are [B].
void TablesPageModel::mergeFirstConflict()
{
    auto orderController = controller();
    if (!orderController || !m_firstConflict)
        return;
    const QList<RoomTableState> ordered = conflictSheetOrder(*m_firstConflict);
    QStringList sources;
    // Starts at 1 because index 0 is the destination, which must not be listed among its own
    // sources.
    for (qsizetype i = 1; i < ordered.size(); ++i)
        sources.append(ordered.at(i).id);
    showAnswer(QPointer<TablesPageModel>(this), orders::DuplicateTableActions(orderController),
               [destination = ordered.first().id, sources](orders::DuplicateTableActions &actions) {
                   return actions.mergeTables(destination, sources);
               });
}

} // namespace boards
