/*
 * Finds sessions that share a table number and a service, gives them letters to tell them apart,
 * and merges them. groupsOf walks the sessions by number and opening time, so groups and letters
 * do not depend on the input order. A conflict is reported until every pair in it is reviewed; the
 * reviewed pair keys are stored on the sessions themselves and read back by
 * roomTableDuplicateConflicts. A merge has two results, mergedTable for the session that goes on
 * and emptiedMergeSource for the one folded into it.
 */
#include "room_table_duplicates.h"

#include "features/orders/domain/room_session_lists.h"
#include "features/restaurant/domain/service_schedule.h"

#include <algorithm>
#include <vector>

namespace orders {

namespace {

const QDateTime kEpoch = QDateTime::fromMSecsSinceEpoch(0);

bool countsForDuplicates(const RoomTableState &state)
{
    // A session with a number above 0 that is neither merged nor cancelled still needs one sign of
    // use: open, closed, holding lines or having an opening time.
    return state.displayNumber > 0 && !state.mergedIntoTableId && !state.isCancelledEmptySession()
        && (state.isOpen || state.isClosed || state.hasLines() || state.openedAt);
}

// Groups of counted sessions, in the order of the sorted walk; `keyOf` answers
// nothing for a session left out.
template <typename KeyOf>
std::vector<QList<RoomTableState>> groupsOf(const QList<RoomTableState> &sessions, KeyOf keyOf)
{
    std::vector<QList<RoomTableState>> groups;
    // Holds positions in `groups` rather than references, because push_back may move the groups in
    // memory.
    QHash<QString, size_t> index;
    for (const RoomTableState &state : sortedByNumberAndOpening(sessions)) {
        if (!countsForDuplicates(state))
            continue;
        const std::optional<QString> key = keyOf(state);
        if (!key)
            continue;
        const auto found = index.constFind(*key);
        if (found != index.cend()) {
            groups[*found].append(state);
        } else {
            // The size is read before push_back, so it is the position the new group is about to
            // take.
            index.insert(*key, groups.size());
            groups.push_back({state});
        }
    }
    return groups;
}

QString numberAndService(const RoomTableState &state, const restaurant::RestaurantProfile &profile)
{
    // An unresolved service leaves the part after "::" empty, so two sessions of table 12 without
    // any service share the key "12::" and form a group.
    return QString::number(state.displayNumber) + QStringLiteral("::") + resolvedTableServiceKey(state, profile);
}

std::optional<QDateTime> earlier(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    // An absent time does not count as earlier: the other one is taken, and two absent times give
    // none.
    if (!a || !b)
        return a ? a : b;
    return std::min(*a, *b);
}

} // namespace

QStringList RoomTableDuplicateConflict::pairKeys() const
{
    QStringList keys;
    // Takes each pair once: three tables give 3 keys, four give 6.
    for (qsizetype i = 0; i < tables.size(); ++i) {
        for (qsizetype j = i + 1; j < tables.size(); ++j)
            keys.append(duplicatePairKey(tables.at(i).id, tables.at(j).id));
    }
    return keys;
}

QString RoomTableDuplicateConflict::label() const
{
    return QStringLiteral("Table ") + QString::number(displayNumber) + QStringLiteral(" du ")
        + date.toString(QStringLiteral("dd/MM"));
}

QString duplicatePairKey(const QString &first, const QString &second)
{
    // The smaller id goes first, so a pair has one key whichever way round it is given: "b" and
    // "a" give "a::b". Matching against the reviewed keys relies on this.
    return first < second ? first + QStringLiteral("::") + second : second + QStringLiteral("::") + first;
}

QString resolvedTableServiceKey(const RoomTableState &state, const restaurant::RestaurantProfile &profile)
{
    const QString stored = state.serviceKey.trimmed();
    if (!stored.isEmpty())
        return stored;
    // The opening time is preferred because updatedAt is rewritten by later changes, which could
    // shift the session into another service.
    const std::optional<QDateTime> moment = state.openedAt ? state.openedAt
        : state.updatedAt                                  ? state.updatedAt
                                                           : state.closedAt;
    return moment ? restaurant::serviceKeyForDateTime(profile, *moment) : QString();
}

QString duplicateSuffix(qint64 position)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString text;
    // Counts like spreadsheet columns; the - 1 is needed because no letter stands for zero.
    // Position 25 gives "Z". Position 26 adds A (26 % 26 = 0), n becomes 26 / 26 - 1 = 0 and adds
    // another A, then 0 / 26 - 1 = -1 ends the loop with "AA". A negative position gives an empty
    // text.
    for (qint64 n = position; n >= 0; n = n / 26 - 1)
        text.prepend(alphabet.at(n % 26));
    return text;
}

QHash<QString, QString> roomTableDisplaySuffixes(const QList<RoomTableState> &sessions,
                                                 const restaurant::RestaurantProfile &profile)
{
    const auto groups = groupsOf(sessions, [&profile](const RoomTableState &state) -> std::optional<QString> {
        // The kind is part of the key, so a dine-in table 4 and a takeaway 4 do not give each
        // other a suffix.
        return storageValue(state.sessionKind) + QStringLiteral("::") + numberAndService(state, profile);
    });
    QHash<QString, QString> suffixes;
    for (const QList<RoomTableState> &group : groups) {
        if (group.size() < 2)
            continue;
        // Letters follow the opening order, the first session getting A; a session alone in its
        // group has no entry in the result.
        for (qsizetype i = 0; i < group.size(); ++i)
            suffixes.insert(group.at(i).id, duplicateSuffix(i));
    }
    return suffixes;
}

QList<RoomTableDuplicateConflict> roomTableDuplicateConflicts(const QList<RoomTableState> &sessions,
                                                              const restaurant::RestaurantProfile &profile)
{
    // Keys are pooled from all sessions, so one of the two holding the key is enough, and a merged
    // session that no group counts still contributes its own.
    QSet<QString> reviewed;
    for (const RoomTableState &state : sessions) {
        for (const QString &key : state.reviewedDuplicatePairKeys)
            reviewed.insert(key);
    }
    const auto groups = groupsOf(sessions, [&profile](const RoomTableState &state) -> std::optional<QString> {
        if (state.sessionKind != OrderSessionKind::room)
            return std::nullopt;
        return numberAndService(state, profile);
    });
    QList<RoomTableDuplicateConflict> conflicts;
    for (const QList<RoomTableState> &group : groups) {
        if (group.size() < 2)
            continue;
        const RoomTableState &first = group.first();
        // The group is sorted by opening time, so its first session dates the conflict; the time
        // of day is dropped below.
        const QDateTime day = first.openedAt.value_or(first.updatedAt.value_or(kEpoch));
        RoomTableDuplicateConflict conflict{first.displayNumber, QDateTime(day.date(), QTime(0, 0)), group};
        const QStringList keys = conflict.pairKeys();
        // One pair not yet reviewed brings back the whole group: with "a::b" reviewed, a third
        // session c adds "a::c" and "b::c" and the conflict is listed again.
        const bool allReviewed =
            std::all_of(keys.cbegin(), keys.cend(), [&reviewed](const QString &key) { return reviewed.contains(key); });
        if (!allReviewed)
            conflicts.append(conflict);
    }
    return conflicts;
}

QStringList buildPairKeys(const QString &destinationId, const QStringList &sourceIds)
{
    // Sources are paired with each other as well as with the destination: one destination and two
    // sources give 3 keys.
    const QStringList ids = QStringList{destinationId} + sourceIds;
    QStringList keys;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        for (qsizetype j = i + 1; j < ids.size(); ++j)
            keys.append(duplicatePairKey(ids.at(i), ids.at(j)));
    }
    return keys;
}

QStringList withReviewedPairKeys(const QStringList &current, const QStringList &added)
{
    QStringList keys = current + added;
    // std::unique removes only neighbouring repeats, so the sort must come first.
    keys.sort();
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

std::optional<QString> mergeTableNotes(const std::optional<QString> &first, const std::optional<QString> &second)
{
    const QString a = first.value_or(QString()).trimmed();
    const QString b = second.value_or(QString()).trimmed();
    QStringList kept;
    if (!a.isEmpty())
        kept.append(a);
    // Equal notes are kept once: "VIP" and " VIP " give "VIP", while "VIP" and "terrasse" give
    // "VIP | terrasse".
    if (!b.isEmpty() && b != a)
        kept.append(b);
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QStringLiteral(" | "));
}

RoomTableState mergedTable(const RoomTableState &running, const RoomTableState &source, const QDateTime &now)
{
    const bool bothClosed = running.isClosed && source.isClosed;
    // Covers take the larger count, not the sum: 4 and 2 give 4. One open session is enough to
    // make the result open, and it is closed only if both were.
    RoomTableState merged = running.copyWith({.covers = std::max(running.covers, source.covers),
                                              .lines = running.lines + source.lines,
                                              .isOpen = running.isOpen || source.isOpen,
                                              .isClosed = bothClosed,
                                              .openedAt = earlier(running.openedAt, source.openedAt),
                                              .updatedAt = now});
    if (const auto note = mergeTableNotes(running.tableNote, source.tableNote))
        merged.tableNote = note;
    // A closing time remains only when both were closed: the later of the two, or the one that is
    // known.
    if (!bothClosed)
        merged.closedAt.reset();
    else if (running.closedAt && source.closedAt)
        merged.closedAt = std::max(*running.closedAt, *source.closedAt);
    else
        merged.closedAt = running.closedAt ? running.closedAt : source.closedAt;
    return merged;
}

RoomTableState emptiedMergeSource(const RoomTableState &source, const QString &destinationId,
                                  const QStringList &pairKeys, const QDateTime &now)
{
    // The lines are gone from this copy, so mergedTable must be given the source as it was before.
    // mergedIntoTableId takes the session out of the duplicate groups, while its pair keys still
    // count as reviewed.
    return source.copyWith({.covers = 0,
                            .lines = QList<RoomOrderLine>{},
                            .isOpen = false,
                            .isClosed = false,
                            .clearTableNote = true,
                            .reviewedDuplicatePairKeys = withReviewedPairKeys(source.reviewedDuplicatePairKeys, pairKeys),
                            .mergedIntoTableId = destinationId,
                            .mergedAt = now,
                            .updatedAt = now});
}

} // namespace orders
