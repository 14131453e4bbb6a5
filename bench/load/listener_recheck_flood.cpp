#include "listener_recheck_flood.h"

#include "raw_connection.h"

#include "platform/docdb/query.h"
#include "platform/docdb/wire/wire_codec.h"
#include "platform/docdb/write.h"

#include <QCborArray>
#include <QUuid>

namespace load {

namespace {
constexpr qint64 resumeId = 2;
constexpr qint64 firstEditId = 1'000'000;
constexpr int listenWindow = 100;
} // namespace

ListenerRecheckFlood::ListenerRecheckFlood(QUrl url, QString secret, QString memberPath, int listeners,
                                           int editsPerSecond, int address)
    : m_url(std::move(url)), m_secret(std::move(secret)), m_memberPath(std::move(memberPath)),
      m_listeners(listeners), m_address(address)
{
    m_edits.setInterval(1000 / editsPerSecond);
    connect(&m_edits, &QTimer::timeout, this, &ListenerRecheckFlood::editOwnRecord);
}

void ListenerRecheckFlood::start()
{
    m_connection = new RawConnection(m_url, loopbackAddress(m_address), this);
    m_connection->onFrame([this](const QCborMap &frame) {
        const QCborValue id = frame.value(QLatin1String("id"));
        if (!id.isInteger()) {
            ++m_pushes;
            return;
        }
        const bool ok = frame.contains(QLatin1String("ok"));
        if (id.toInteger() < resumeId)
            return;
        if (id.toInteger() == resumeId) {
            listenAll();
        } else if (id.toInteger() < firstEditId) {
            if (!ok && m_refused == 0)
                m_firstRefusal = frame.value(QLatin1String("error")).toMap().value(QLatin1String("message")).toString();
            ok ? ++m_listening : ++m_refused;
            listenNext();
            if (m_listening + m_refused == m_listeners)
                m_edits.start();
        } else if (ok) {
            ++m_edited;
        }
    });
    m_connection->open(
        RawConnection::Stage::Upgrade,
        [this] {
            m_connection->sendHello();
            QCborMap resume;
            resume.insert(QLatin1String("secret"), m_secret);
            m_connection->send(resumeId, QStringLiteral("resume"), resume);
        },
        [this] { m_edits.stop(); });
}

// A window of listen requests under way, as a device opening a large screen would.
void ListenerRecheckFlood::listenAll()
{
    for (int i = 0; i < listenWindow; ++i)
        listenNext();
}

void ListenerRecheckFlood::listenNext()
{
    const QString orders = m_memberPath.section(QLatin1Char('/'), 0, 1) + QStringLiteral("/room_orders");
    if (m_listensSent < m_listeners) {
        const int i = m_listensSent++;
        QCborMap arguments;
        arguments.insert(QLatin1String("listen"), qint64(i + 1));
        if (i % 2 == 0) {
            arguments.insert(QLatin1String("path"), QStringLiteral("%1/watched_%2").arg(orders).arg(i));
        } else {
            const docdb::Query query = docdb::Query{orders}.where(QStringLiteral("table"), docdb::FilterOp::Equal,
                                                                  docdb::Value(QStringLiteral("T%1").arg(i)));
            arguments.insert(QLatin1String("query"), docdb::wire::encodeQuery(query));
        }
        m_connection->send(m_nextId++, QStringLiteral("listen"), arguments);
    }
}

// Only a profile key: the role and the state of one's own record stay as they are.
void ListenerRecheckFlood::editOwnRecord()
{
    const docdb::Map profile{{QStringLiteral("displayName"), docdb::Value(QStringLiteral("Edit %1").arg(m_editsSent))}};
    QCborMap arguments;
    arguments.insert(QLatin1String("commitId"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    arguments.insert(QLatin1String("writes"),
                     docdb::wire::encodeWrites({docdb::Write{docdb::Write::Kind::Merge, m_memberPath, profile}}));
    arguments.insert(QLatin1String("preconditions"), QCborArray());
    m_connection->send(firstEditId + m_editsSent++, QStringLiteral("commit"), arguments);
}

QString ListenerRecheckFlood::tally() const
{
    return QStringLiteral("%1 listeners open, %2 refused%3; %4 edits of its own member record, %5 pushes")
        .arg(m_listening)
        .arg(m_refused)
        .arg(m_firstRefusal.isEmpty() ? QString() : QStringLiteral(" (") + m_firstRefusal + QLatin1Char(')'))
        .arg(m_edited)
        .arg(m_pushes);
}

} // namespace load
