#pragma once

#include "device_stack.h"
#include "ledger.h"

#include <QCoro/QCoroTask>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>

namespace rush {

// A seeded random waiter on one device: opens tables and takeaway orders, adds articles
// at typed prices with supplements and notes, sends them, cancels a sent line, takes a
// discount, pays in parts (cash with change, card, account), closes, and sometimes merges
// two of its tables. Changes only the sessions it opened, so its ledger alone says what
// each of them must hold; with shared sends, while the server is away "Envoyer" goes to the
// first session of the restaurant with lines to send, whoever opened it, so that devices send
// the same table then.
// Every acknowledged action goes to the ledger before the next.
class Waiter {
public:
    struct Habits {
        bool merges = true;
        bool sharedSends = false;
    };
    Waiter(DeviceStack &device, Ledger &ledger, int deviceIndex, quint64 seed, QString customerId, Habits habits);

    // Picks up the sessions the ledger shows still open (a restart on the same folder).
    void resume(const QList<QJsonObject> &entries);
    QCoro::Task<void> step();
    // Sends what is still pending on its open sessions, so the drain can print them.
    QCoro::Task<void> sendEverything();
    // Lines of its open sessions still waiting for a production ticket.
    bool hasPendingLines() const;

private:
    QCoro::Task<void> open();
    QCoro::Task<void> addArticle(QString tableId);
    QCoro::Task<void> send(QString tableId);
    QCoro::Task<void> cancelSentLine(QString tableId);
    QCoro::Task<void> settleAndClose(QString tableId);
    QCoro::Task<bool> pay(QString tableId, QString method, double amount);
    QCoro::Task<void> merge();

    std::optional<orders::RoomTableState> session(const QString &tableId) const;
    QString pickTable();
    // The table "Envoyer" goes to: the chosen one, or with shared sends while the server is
    // away the first session of the restaurant with lines to send.
    QString tableToSend(const QString &chosen) const;
    double price(double low, double high);

    DeviceStack &m_device;
    Ledger &m_ledger;
    int m_index;
    QRandomGenerator m_random;
    QString m_customerId;
    QStringList m_open;
    int m_articles = 0;
    Habits m_habits;
};

} // namespace rush
