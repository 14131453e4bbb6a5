/*
 * Puts a database behind TLS or plain WebSocket connections and runs their whole life on one
 * thread. start() prepares the schemas, builds the worker pools and the change fan-out, then opens
 * the port; from there the gate hands each upgraded socket to serve() and each page request to
 * servePage(). Two database notification listeners feed it: one makes the fan-out read the change
 * log, the other makes checkSessions() end sessions that are no longer kept. Callbacks from their
 * threads are queued, so shared state is touched from the server's thread. shutDown() drains the
 * work and then emits stopped(), while the destructor takes the parts down in dependency order.
 */
#include "document_server.h"

#include "platform/docdb/french_error_texts.h"

#include "access_policy.h"
#include "account_limits.h"
#include "answer_cache.h"
#include "change_fanout.h"
#include "client_session.h"
#include "connection_gate.h"
#include "connection_threads.h"
#include "database_worker_pool.h"
#include "listener_registry.h"
#include "page_exchange.h"
#include "session_holders.h"

#include "server/accounts/account_directory.h"
#include "server/mail/outbox_sender.h"
#include "server/store/document_database.h"

#include "platform/docdb/postgres/pg_notification_listener.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace server::net {

namespace {

// Throws when the file cannot be opened, with `what` naming its role in the message. An empty file
// is returned as empty bytes, which tlsConfiguration() then turns into its own error: no
// certificate in the chain, or a null key.
QByteArray readPem(const QString &path, const char *what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ServerConfigError(QStringLiteral("Lecture impossible de %1 %2 : %3").arg(QLatin1String(what), path, docdb::frenchSystemErrorText(file.errorString())));
    return file.readAll();
}

// Reads the chain first, then the key, and throws ServerConfigError at the first that is unusable,
// so a configuration that is returned holds at least one certificate and a key that was parsed.
QSslConfiguration tlsConfiguration(const ServerConfig &config)
{
    const QList<QSslCertificate> chain = QSslCertificate::fromData(readPem(config.certificateFile, "certificat"), QSsl::Pem);
    if (chain.isEmpty())
        throw ServerConfigError(QStringLiteral("Aucun certificat PEM dans %1").arg(config.certificateFile));
    const QByteArray keyPem = readPem(config.keyFile, "cle");
    QSslKey key;
    // QSslKey must be told the algorithm and comes out null when the PEM does not match it, so
    // each is tried in turn. An EC key fails the RSA attempt, succeeds on the second and ends the
    // loop.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(keyPem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    if (key.isNull())
        throw ServerConfigError(QStringLiteral("Cle privee PEM illisible (RSA ou EC, sans phrase secrete): %1").arg(config.keyFile));

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    // Devices are not asked for a certificate of their own; only the server presents one.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    return tls;
}

} // namespace

// Opens neither connection nor port: that is left to start(). Until then m_gate and
// m_sessionsParent are null, which port(), shutDown() and the destructor allow for.
DocumentServer::DocumentServer(ServerConfig config, QObject *parent)
    : QObject(parent), m_config(std::move(config)),
      m_policy(m_config.openRules ? makeOpenPolicy() : makeRulesPolicy()),
      m_listeners(std::make_unique<ListenerRegistry>()), m_accountLimits(std::make_unique<AccountLimits>(m_config.limits)),
      m_sessions(std::make_unique<SessionHolders>())
{
}

// Also runs after a start() that threw halfway, when some of these parts were never made:
// resetting an empty pointer or deleting a null one does nothing.
DocumentServer::~DocumentServer()
{
    m_mailSender.reset();
    // The doorbell's thread calls into the fan-out: it stops first.
    m_doorbell.reset();
    // Its callback queues checkSessions() on this object, so it stops while the object is still
    // whole.
    m_sessionsBell.reset();
    if (m_gate)
        m_gate->close();
    // Sessions go before the registry and the pool they use.
    delete m_sessionsParent;
    // The gate was built with a reference to the connection threads, so it goes before them.
    delete m_gate;
    // After the sessions and the gate: their sockets, handed back for deletion, go as the
    // threads end.
    m_connectionThreads.reset();
    m_pool.reset();
    m_passwordPool.reset();
    m_resetPool.reset();
    m_verificationPool.reset();
}

// The order matters: the schemas exist before any pool, and the pools before the fan-out and the
// gate. A failure throws, and leaves what was already built to the destructor.
void DocumentServer::start()
{
    // TLS problems are reported before any database work.
    std::optional<QSslConfiguration> tls;
    if (m_config.isSecure())
        tls = tlsConfiguration(m_config);

    QByteArray notifyChannel;
    QByteArray sessionsChannel;
    const qint64 sequence = prepareDatabase(notifyChannel, sessionsChannel);
    // A share of the memory budget of unwritten answers, which it counts in.
    m_answers = std::make_unique<AnswerCache>(
        std::min<qint64>(answerCacheMaxBytes, m_config.limits.maxTotalUnwrittenBytes / 8));
    m_pool = std::make_unique<DatabaseWorkerPool>(m_config.databaseUrl, m_config.schema, m_config.authSchema,
                                                  m_config.poolSize);
    m_passwordPool = std::make_unique<DatabaseWorkerPool>(m_config.databaseUrl, m_config.schema, m_config.authSchema,
                                                          m_config.limits.passwordThreads);
    // Password resets and verifications get one worker each, so a pile of either cannot take the
    // workers that serve document requests.
    m_resetPool = std::make_unique<DatabaseWorkerPool>(m_config.databaseUrl, m_config.schema, m_config.authSchema, 1);
    m_verificationPool = std::make_unique<DatabaseWorkerPool>(m_config.databaseUrl, m_config.schema, m_config.authSchema, 1);
    // The fan-out starts from the last sequence read while the schemas were prepared, before the
    // port opens.
    m_fanout = std::make_unique<ChangeFanout>(*m_pool, *m_policy, *m_listeners, sequence);
    ChangeFanout *fanout = m_fanout.get();
    m_doorbell = std::make_unique<docdb::PgNotificationListener>(
        m_config.databaseUrl, notifyChannel, [fanout](docdb::PgNotificationListener::Event event) {
            // A new LISTEN connection may have missed rings: read the log anyway.
            if (event != docdb::PgNotificationListener::Event::Lost)
                QMetaObject::invokeMethod(fanout, &ChangeFanout::ring, Qt::QueuedConnection);
        });

    // One device's writes and notifications cost the thread serving it in proportion to the
    // sockets it serves: spread over a few threads, not the main thread's alone.
    m_connectionThreads = std::make_unique<ConnectionThreads>(std::clamp(QThread::idealThreadCount(), 2, connectionThreadsMax));
    // The gate takes the connections; its doors make the TLS and WebSocket handshakes.
    m_gate = new ConnectionGate(m_config.limits, tls, *m_connectionThreads, m_config.mail.enabled(), this);
    // Created before listen(), because serve() and servePage() hang their objects on it.
    m_sessionsParent = new QObject(this);
    // Unlike the doorbell, this one reacts to a lost connection too: every event asks for a check,
    // and overlapping requests are merged in checkSessions().
    m_sessionsBell = std::make_unique<docdb::PgNotificationListener>(
        m_config.databaseUrl, sessionsChannel, [this](docdb::PgNotificationListener::Event) {
            QMetaObject::invokeMethod(this, &DocumentServer::checkSessions, Qt::QueuedConnection);
        });
    listen();
    if (m_config.mail.enabled()) {
        m_mailSender = std::make_unique<mail::OutboxSender>(m_config.databaseUrl, m_config.authSchema, m_config.mail);
        m_relay = std::make_unique<mail::SmtpRelay>(m_config.mail);
    }

    // The timer fires only after its first interval of five minutes, hence the direct call that
    // prunes once at start.
    auto *pruneTimer = new QTimer(this);
    connect(pruneTimer, &QTimer::timeout, this, &DocumentServer::pruneChangeLog);
    pruneTimer->start(pruneIntervalMs);
    pruneChangeLog();
}

// Asks the database which of the secrets in use it still keeps, and ends the sessions holding the
// others. At most one check is in flight: three rings during a check cause one more check, not
// three.
void DocumentServer::checkSessions()
{
    if (m_checkingSessions) {
        m_checkSessionsAgain = true;
        return;
    }
    const QStringList secrets = m_sessions->secrets();
    if (secrets.isEmpty())
        return;
    m_checkingSessions = true;
    m_checkSessionsAgain = false;
    // Read together with the secrets, to be compared when the answer comes: if it has moved by
    // then, the list that was checked is out of date.
    const quint64 generation = m_sessions->generation();
    m_pool->run<QSet<QString>>(
        this, [secrets](DatabaseWorker &worker) { return worker.accounts.keptSessions(secrets); },
        [this, secrets, generation](WorkOutcome<QSet<QString>> outcome) {
            m_checkingSessions = false;
            // A failed check says nothing about the sessions, so none is ended; the check is asked
            // again instead.
            if (outcome.error) {
                qWarning("Verification des sessions impossible : %s", qPrintable(docdb::frenchErrorText(*outcome.error)));
                m_checkSessionsAgain = true;
            } else {
                for (const QString &secret : secrets) {
                    if (!outcome.value->contains(secret)) {
                        for (ClientSession *holder : m_sessions->holders(secret))
                            holder->endSession();
                    }
                }
            }
            // After an error the next check waits one second, so that a database that is down is
            // not queried in a tight loop. Otherwise it starts at the next turn of the event loop.
            if (m_checkSessionsAgain || m_sessions->generation() != generation)
                QTimer::singleShot(outcome.error ? 1000 : 0, this, &DocumentServer::checkSessions);
        },
        DatabaseWorkerPool::Priority::First);
}

// Works on a connection of its own, closed on return, since the pools do not exist yet. Fills in
// both channel names and returns the last sequence of the change log.
qint64 DocumentServer::prepareDatabase(QByteArray &notifyChannel, QByteArray &sessionsChannel)
{
    docdb::PgConnection connection(m_config.databaseUrl, QString());
    connection.connect();
    DocumentDatabase documents(connection, m_config.schema);
    documents.ensureSchema();
    AccountDirectory accounts(connection, m_config.authSchema);
    accounts.ensureSchema();
    notifyChannel = documents.notifyChannel();
    sessionsChannel = accounts.sessionsChannel();
    return documents.lastSequence();
}

void DocumentServer::listen()
{
    m_gate->setMaxPendingConnections(1024);
    connect(m_gate, &ConnectionGate::arrived, this, &DocumentServer::serve);
    connect(m_gate, &ConnectionGate::pageRequested, this, &DocumentServer::servePage);
    connect(m_gate, &QTcpServer::acceptError, this, [](QAbstractSocket::SocketError error) {
        qWarning("Connexion refusee par le systeme (erreur %d)", int(error));
    });
    // The signals are connected before this call, so no arrival goes unheard.
    if (!m_gate->listen(m_config.listenAddress, m_config.port))
        throw ServerConfigError(QStringLiteral("Ecoute impossible sur %1:%2 : %3")
                                    .arg(m_config.listenAddress.toString())
                                    .arg(m_config.port)
                                    .arg(docdb::frenchSystemErrorText(m_gate->errorString())));
    // Answers and pushes are small and awaited: Nagle would hold one back until the device
    // acknowledged the one before. Accepted connections inherit the option from the listener.
    const int noDelay = 1;
    // Needs the descriptor, which exists only once the gate listens. A refusal costs speed, not
    // correctness, so it is only logged.
    if (::setsockopt(int(m_gate->socketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) != 0)
        qWarning("TCP_NODELAY refuse sur le port d'ecoute: les reponses pourront etre retardees");
}

// 0 before start(). Once listening it is the real port, which matters when the configured one is 0
// and the system chooses.
quint16 DocumentServer::port() const
{
    return m_gate ? m_gate->serverPort() : 0;
}

void DocumentServer::serve(DeviceSocket *socket, QDeadlineTimer helloDeadline)
{
    auto *session = new ClientSession(socket, ServerContext{*m_pool, *m_policy, *m_listeners, *m_fanout, m_config.limits,
                                                            *m_sessions, *m_passwordPool, *m_resetPool, *m_verificationPool, *m_accountLimits,
                                                            m_unwritten, m_relay.get(), m_answers.get()},
                                      helloDeadline, m_sessionsParent);
    // The registry forgets the session before it is deleted, so it keeps no pointer to a dead one.
    // Deletion is deferred because the session is still emitting this signal.
    connect(session, &ClientSession::closed, this, [this](ClientSession *closed) {
        m_listeners->removeSession(closed);
        closed->deleteLater();
    });
    // Upgraded while the server was stopping: closed as the others were.
    if (m_shuttingDown)
        session->close(QStringLiteral("Arret du serveur"));
}

void DocumentServer::servePage(QTcpSocket *socket)
{
    if (m_shuttingDown) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The limit passed is the password jobs running plus those waiting: with 2 threads and a queue
    // of 10, it is 12.
    new PageExchange(socket, *m_pool, *m_passwordPool, m_config.limits.passwordThreads + m_config.limits.passwordQueue,
                     m_sessionsParent);
}

// Returns at once; the end is told by stopped(). A second call, or one before the gate exists,
// does nothing and emits nothing.
void DocumentServer::shutDown(std::chrono::milliseconds grace)
{
    if (m_shuttingDown || !m_gate)
        return;
    m_shuttingDown = true;
    qInfo("Arret demande: fermeture des connexions, fin des travaux en cours sur la base");
    m_gate->close();
    // Done before the sessions are closed, so that requests still arriving from them add no work
    // to wait for.
    m_pool->stopTakingJobs();
    m_passwordPool->stopTakingJobs();
    m_resetPool->stopTakingJobs();
    m_verificationPool->stopTakingJobs();
    for (ClientSession *session : sessions())
        session->close(QStringLiteral("Arret du serveur"));

    // Also waits until the close frames are written: a device slow to read its socket must
    // still find one there. Its answer to it is not awaited.
    auto *watch = new QTimer(this);
    watch->setInterval(10);
    connect(watch, &QTimer::timeout, this, [this, watch, deadline = QDeadlineTimer(grace)] {
        const bool workEnded = m_pool->isIdle() && m_passwordPool->isIdle() && m_resetPool->isIdle()
            && m_verificationPool->isIdle();
        // Ends as soon as both the work and the frames are done, or at the deadline whatever is
        // left. Frames still unwritten at the deadline do not make `workEnded` false: it speaks of
        // the database work alone.
        if (!deadline.hasExpired() && (!workEnded || unwrittenFramesLeft()))
            return;
        watch->stop();
        emit stopped(workEnded);
    });
    watch->start();
}

// Filters by type because page exchanges are given the same parent. Needs start() to have created
// that parent.
QList<ClientSession *> DocumentServer::sessions() const
{
    return m_sessionsParent->findChildren<ClientSession *>(Qt::FindDirectChildrenOnly);
}

bool DocumentServer::unwrittenFramesLeft() const
{
    const QList<ClientSession *> open = sessions();
    // A closed socket stays open until its last byte is written. The count of unwritten bytes
    // alone is not enough: it is seen written in network bytes, which over TLS include the
    // records' own, so it reaches nothing while the tail of the last answers is still queued.
    return std::any_of(open.cbegin(), open.cend(), [](const ClientSession *session) { return session->isOpen(); });
}

void DocumentServer::pruneChangeLog()
{
    // Computed here and captured by value, so the job on the worker's thread does not read
    // m_config.
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(m_config.changeRetention);
    m_pool->run<int>(
        this, [age](DatabaseWorker &worker) { return worker.documents.pruneChangesOlderThan(age); },
        [](WorkOutcome<int> outcome) {
            if (outcome.error)
                qWarning("Elagage du journal des changements impossible : %s", qPrintable(docdb::frenchErrorText(*outcome.error)));
            else if (*outcome.value > 0)
                qInfo("Journal des changements: %d entrees anciennes supprimees", *outcome.value);
        });
}

} // namespace server::net
