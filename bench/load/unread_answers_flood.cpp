/*
 * Makes the server produce answers that pile up because the client has stopped reading. Each
 * connection resumes a session with the shared secret, sends its whole batch of requests for one
 * document, and then stops reading. When it is cut, it is counted and a new one repeats the batch
 * from the same loopback address.
 */
#include "unread_answers_flood.h"

#include "raw_connection.h"

#include <QTimer>

namespace load {

UnreadAnswersFlood::UnreadAnswersFlood(QUrl url, QString secret, QString path, int connections, int requests,
                                       int firstAddress)
    : m_url(std::move(url)), m_secret(std::move(secret)), m_path(std::move(path)), m_connections(connections),
      m_requests(requests), m_firstAddress(firstAddress)
{
}

void UnreadAnswersFlood::start()
{
    for (int i = 0; i < m_connections; ++i)
        connectOne(i);
}

void UnreadAnswersFlood::connectOne(int index)
{
    auto *connection = new RawConnection(m_url, loopbackAddress(m_firstAddress + index), this);
    // Once resumed (its answer read), the requests go and nothing more is read.
    connection->openResumed(
        m_secret,
        [this, connection] {
            QCborMap get;
            get.insert(QLatin1String("path"), m_path);
            // With 200 requests the ids run from 3 to 202, each used once per connection.
            for (int id = 3; id < 3 + m_requests; ++id)
                connection->send(id, QStringLiteral("get"), get);
            // Counts requests handed to the connection, again for every replacement, not answers
            // that arrived.
            m_asked += m_requests;
            connection->stopReading();
        },
        [this, connection, index] {
            ++m_cut;
            connection->deleteLater();
            // The short pause keeps a server that cuts at once from causing a tight reconnect
            // loop.
            QTimer::singleShot(100, this, [this, index] { connectOne(index); });
        });
}

QString UnreadAnswersFlood::tally() const
{
    return QStringLiteral("%1 connections: %2 answers asked for, %3 connections cut")
        .arg(m_connections)
        .arg(m_asked)
        .arg(m_cut);
}

} // namespace load
