#pragma once

#include "features/orders/domain/room_table_state.h"
#include "features/restaurant/domain/restaurant_profile.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Sessions that share a number within one service: their letter suffixes, the
// dine-in groups to review, and the pure parts of merging them. Every result
// depends only on document fields, so all devices agree once they hold the same documents.
namespace orders {

// Two or more dine-in sessions with one number in one service.
struct RoomTableDuplicateConflict {
    qint64 displayNumber = 0;
    // Local midnight of the first session's opening (else last change, else the epoch).
    QDateTime date{};
    // In the order of the group.
    QList<RoomTableState> tables{};

    // One key per pair of sessions, first with second, first with third ...
    QStringList pairKeys() const;
    // "Table 4 du 07/03".
    QString label() const;

    friend bool operator==(const RoomTableDuplicateConflict &, const RoomTableDuplicateConflict &) = default;
};

// The lower id, "::", the higher id (compared code unit by code unit).
QString duplicatePairKey(const QString &first, const QString &second);
// The stored service key, else the key of the opening, last change or closing time, else empty.
QString resolvedTableServiceKey(const RoomTableState &state, const restaurant::RestaurantProfile &profile);
// 0 -> "A", 25 -> "Z", 26 -> "AA", 701 -> "ZZ", 702 -> "AAA".
QString duplicateSuffix(qint64 position);

// Session id -> letter, for the members of groups of two or more (both kinds, kinds apart).
QHash<QString, QString> roomTableDisplaySuffixes(const QList<RoomTableState> &sessions,
                                                 const restaurant::RestaurantProfile &profile);
// The dine-in groups with at least one pair no session has reviewed, in group order.
QList<RoomTableDuplicateConflict> roomTableDuplicateConflicts(const QList<RoomTableState> &sessions,
                                                              const restaurant::RestaurantProfile &profile);

// The pair keys of the destination and every source, each pair once.
QStringList buildPairKeys(const QString &destinationId, const QStringList &sourceIds);
// The current keys with the added ones, repeats removed, sorted.
QStringList withReviewedPairKeys(const QStringList &current, const QStringList &added);
// Trimmed notes joined by " | ", the second left out when equal to the first; nothing when both are blank.
std::optional<QString> mergeTableNotes(const std::optional<QString> &first, const std::optional<QString> &second);
// The running destination with a source folded in: its lines after, the larger
// covers, open if either is, closed only if both are.
RoomTableState mergedTable(const RoomTableState &running, const RoomTableState &source, const QDateTime &now);
// A source left behind by a merge: emptied, neither open nor closed, pointing at the destination.
RoomTableState emptiedMergeSource(const RoomTableState &source, const QString &destinationId,
                                  const QStringList &pairKeys, const QDateTime &now);

} // namespace orders
