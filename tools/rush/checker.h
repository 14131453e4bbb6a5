#pragma once

#include "rush_printer.h"

#include "features/orders/domain/room_table_state.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace rush {

// What the run did and what it found; printed as the summary table.
struct RushReport {
    QMap<QString, int> actions;
    QMap<QString, int> faults;
    // Milliseconds of each measured action.
    QMap<QString, QList<double>> latencies;
    struct Invariant {
        QString name;
        int checked = 0;
        QStringList violations;
    };
    QList<Invariant> invariants;
    // "Envoyer" by slice of the run (sliceTable).
    QString slices;

    bool holds() const;
    QString table() const;
};

// What the checker reads: every device's ledger and cache, the store and the printers.
struct RushEvidence {
    QList<QList<QJsonObject>> ledgers;
    QList<QList<QJsonObject>> caches;
    QList<orders::RoomTableState> stored;
    QList<ReceivedTicket> tickets;
    // When devices were killed (milliseconds since the epoch).
    QList<qint64> deviceKills;
    // When the service began (milliseconds since the epoch).
    qint64 startedAt = 0;
};

// One press on "Envoyer": when, how long until the device acknowledged it, and until the last
// byte of the ticket holding its lines (-1 while not printed).
struct TimedSend {
    qint64 pressedAt = 0;
    double acknowledgedMs = 0;
    double toLastByteMs = -1;
};

// The sends of the ledgers so far, set against the tickets the printers took so far.
QList<TimedSend> timedSends(const QList<QList<QJsonObject>> &ledgers, const QList<ReceivedTicket> &tickets);

// p50/p99 of "Envoyer" per slice of the run (20 minutes by default): what grows with the
// evening shows from one slice to the next.
QString sliceTable(const QList<TimedSend> &sends, qint64 startedAt, qint64 sliceMillis = 20 * 60 * 1000);

// How many of the device kills fall in the moment of one of a ticket's copies (the copies'
// last byte times): each excuses one more copy.
int killsRightAfter(const QList<qint64> &copies, const QList<qint64> &kills);

// The invariants of an evening, checked once faults stopped and queues drained.
void checkEvening(const RushEvidence &evidence, RushReport &report);

// The printed text of a complete ticket (decoded ESC/POS, ending with its cut); none when
// the bytes do not decode or the ticket was cut short.
std::optional<QString> ticketText(const QByteArray &bytes);

} // namespace rush
