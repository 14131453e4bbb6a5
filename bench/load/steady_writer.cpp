/*
 * Writes whole orders on a fixed timetable and records when each was sent and answered. prepare()
 * connects and stores the starting orders, and must have called back before run() starts the
 * clock. sendDue() then sends whatever is due and sets the timer for the next change, without
 * waiting for earlier answers. The send and answer times sit in two vectors indexed by change
 * number.
 */
#include "steady_writer.h"

#include "load_clock.h"
#include "order_document.h"

#include "platform/docdb/wire/wire_codec.h"

#include <QCborArray>
#include <QTextStream>
#include <QUuid>

namespace load {

namespace {
// These sit at the indexes after the open orders, which no change ever reaches.
constexpr int closedOrders = 20;
}

SteadyWriter::SteadyWriter(QString collectionPath, int openOrders, QObject *parent)
    : QObject(parent), m_client(this), m_collectionPath(std::move(collectionPath)), m_openOrders(openOrders)
{
    m_client.onFailure([this](const QString &what) {
        ++m_failures;
        QTextStream(stderr) << "writer: " << what << Qt::endl;
    });
    m_timer.setTimerType(Qt::PreciseTimer);
    // Single shot because sendDue() works out a new delay each time; a repeating timer would let
    // delays add up.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SteadyWriter::sendDue);
}

void SteadyWriter::prepare(const QUrl &url, std::function<void()> ready)
{
    m_client.open(url, [this, ready = std::move(ready)] {
        QList<docdb::Write> writes;
        // With 30 open orders this stores 50: 0 to 29 open, 30 to 49 closed, all in one commit.
        // The -1 tells them from real changes, which count from 0.
        for (int i = 0; i < m_openOrders + closedOrders; ++i)
            writes.append(docdb::Write{docdb::Write::Kind::Set, orderPath(i), order(i >= m_openOrders, -1)});
        commit(writes, ready);
    });
}

void SteadyWriter::run(int changes, std::chrono::milliseconds interval, std::function<void()> done)
{
    // -1 stays in place for a change not yet sent or answered. The counters m_next and m_answered
    // are not reset here, so a writer is meant for one run, of at least one change.
    m_sentNs.assign(size_t(changes), -1);
    m_answeredNs.assign(size_t(changes), -1);
    m_interval = interval;
    m_done = std::move(done);
    m_sinceStart.start();
    sendDue();
}

// Each change is due at start + k * interval, so a late one does not push back the rest.
void SteadyWriter::sendDue()
{
    const qint64 elapsedMs = m_sinceStart.elapsed();
    // At 50 ms intervals and 120 ms elapsed, changes 0, 1 and 2 (due at 0, 50 and 100) go out
    // together if none was sent before.
    while (m_next < int(m_sentNs.size()) && m_next * m_interval.count() <= elapsedMs) {
        const int change = m_next++;
        // The changes go round the open orders: with 30 of them, change 31 rewrites order 1.
        // openOrders must be above zero.
        const docdb::Write write{docdb::Write::Kind::Set, orderPath(change % m_openOrders), order(false, change)};
        m_sentNs[size_t(change)] = steadyNs();
        commit({write}, [this, change] {
            m_answeredNs[size_t(change)] = steadyNs();
            if (++m_answered == int(m_answeredNs.size()) && m_done)
                m_done();
        });
    }
    // With change 3 due at 150 ms and 121 ms elapsed the timer gets 29 ms; a due time already past
    // gives 0, not a negative delay.
    if (m_next < int(m_sentNs.size()))
        m_timer.start(int(std::max<qint64>(0, m_next * m_interval.count() - m_sinceStart.elapsed())));
}

void SteadyWriter::commit(const QList<docdb::Write> &writes, std::function<void()> answered)
{
    const QCborMap arguments{{QStringLiteral("commitId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                             {QStringLiteral("writes"), docdb::wire::encodeWrites(writes)},
                             {QStringLiteral("preconditions"), QCborArray()}};
    m_client.request(QStringLiteral("commit"), arguments, [this, answered = std::move(answered)](const QCborMap &frame) {
        const QCborValue ok = okValue(frame, [this](const QString &what) {
            ++m_failures;
            QTextStream(stderr) << "commit: " << what << Qt::endl;
        });
        // A missing "applied" reads as false and so counts as a failure.
        if (!ok.toMap().value(QStringLiteral("applied")).toBool()) {
            ++m_failures;
            QTextStream(stderr) << "commit not applied" << Qt::endl;
        }
        // Runs after a failed commit as well, so a failure cannot keep run() from reaching its
        // last answer.
        answered();
    });
}

docdb::Map SteadyWriter::order(bool closed, qint64 change) const
{
    docdb::Map data = benchfixtures::orderDocument();
    data.insert(QStringLiteral("isClosed"), docdb::Value(closed));
    data.insert(QStringLiteral("loadChange"), docdb::Value(change));
    data.insert(QStringLiteral("updatedAt"), docdb::Value::serverTimestamp());
    return data;
}

QString SteadyWriter::orderPath(int index) const
{
    // Padded to three digits: index 7 gives order_007.
    return QStringLiteral("%1/order_%2").arg(m_collectionPath).arg(index, 3, 10, QLatin1Char('0'));
}

} // namespace load
