#pragma once

#include "server_config.h"

#include <QDeadlineTimer>
#include <QObject>

#include <chrono>
#include <memory>

class QTcpSocket;

namespace docdb {
class PgNotificationListener;
}

namespace server::mail {
class OutboxSender;
class SmtpRelay;
}

namespace server::net {

struct AccountLimits;
class AccessPolicy;
class AnswerCache;
class ChangeFanout;
class ConnectionGate;
class ConnectionThreads;
class ClientSession;
class DatabaseWorkerPool;
class DeviceSocket;
class ListenerRegistry;
class SessionHolders;

// orvanel_server: WebSocket connections in front of PostgreSQL. Main thread; the handshakes
// run on the gate's doors, the sockets on the connection threads, the database work on the
// worker pool, the doorbell on a thread of its own.
class DocumentServer : public QObject {
    Q_OBJECT

public:
    explicit DocumentServer(ServerConfig config, QObject *parent = nullptr);
    ~DocumentServer() override;

    // Prepares the schemas, then listens. Throws ServerConfigError (certificate, address) or
    // docdb::CloudError (database).
    void start();
    quint16 port() const;

    // Stops accepting, closes every connection with a normal close frame (devices reconnect
    // elsewhere at once), drops the database work not started and lets the work running end,
    // waiting at most `grace`; then emits stopped().
    void shutDown(std::chrono::milliseconds grace);

    // Threads the devices' sockets are spread over, at most (one per core below that).
    static constexpr int connectionThreadsMax = 8;
    // The encoded large documents kept between reads, at most (an eighth of the budget of
    // unwritten answers below that).
    static constexpr qint64 answerCacheMaxBytes = 32LL * 1024 * 1024;
    // How often the change log is pruned.
    static constexpr int pruneIntervalMs = 5 * 60 * 1000;

signals:
    // `workEnded`: false when database work was still running at the end of the grace period.
    void stopped(bool workEnded);

private:
    qint64 prepareDatabase(QByteArray &notifyChannel, QByteArray &sessionsChannel);
    void listen();
    void serve(DeviceSocket *socket, QDeadlineTimer helloDeadline);
    void servePage(QTcpSocket *socket);
    void pruneChangeLog();
    // Ends, on every connection, the sessions the database no longer keeps.
    void checkSessions();
    QList<ClientSession *> sessions() const;
    // Connections whose frames are not all written to the network yet.
    bool unwrittenFramesLeft() const;

    ServerConfig m_config;
    std::unique_ptr<AccessPolicy> m_policy;
    // Before the pools: their jobs use it.
    std::unique_ptr<AnswerCache> m_answers;
    std::unique_ptr<ListenerRegistry> m_listeners;
    std::unique_ptr<DatabaseWorkerPool> m_pool;
    std::unique_ptr<DatabaseWorkerPool> m_passwordPool;
    std::unique_ptr<DatabaseWorkerPool> m_resetPool;
    std::unique_ptr<DatabaseWorkerPool> m_verificationPool;
    std::atomic<qint64> m_unwritten{0};
    std::unique_ptr<AccountLimits> m_accountLimits;
    std::unique_ptr<ConnectionThreads> m_connectionThreads;
    std::unique_ptr<ChangeFanout> m_fanout;
    std::unique_ptr<docdb::PgNotificationListener> m_doorbell;
    std::unique_ptr<SessionHolders> m_sessions;
    std::unique_ptr<docdb::PgNotificationListener> m_sessionsBell;
    // Sends the account mails; none without a relay.
    std::unique_ptr<mail::OutboxSender> m_mailSender;
    // Asked by the mail requests whether it takes mail now; none without a relay.
    std::unique_ptr<mail::SmtpRelay> m_relay;
    bool m_checkingSessions = false;
    bool m_checkSessionsAgain = false;
    ConnectionGate *m_gate = nullptr;
    // The sessions' parent.
    QObject *m_sessionsParent = nullptr;
    bool m_shuttingDown = false;
};

} // namespace server::net
