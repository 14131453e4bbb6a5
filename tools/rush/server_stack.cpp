/*
 * Sets up a PostgreSQL cluster in the work folder and runs one document server process against it.
 * start() goes through initdb, the database start, the connection URL, the port and then the
 * server, and stops at the first step that returns a failure text. The URL and port are set once
 * there, and startServer() reuses them, so it must not be called before start() has got that far.
 * Stopping either process leaves those values alone, which is what lets each restart on its own.
 */
#include "server_stack.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace rush {

namespace {

// Port 0 makes the system choose an unused port. The probe closes on return, which leaves the
// number free for the server to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// PostgreSQL works from its data folder: a relative socket folder would not be found there.
ServerStack::ServerStack(const QString &workDir) : m_work(QDir(workDir).absolutePath())
{
    m_pgBin = QStringLiteral("/usr/lib/postgresql/15/bin");
    m_pgData = QDir(m_work).filePath(QStringLiteral("pgdata"));
    m_socketDir = QDir(m_work).filePath(QStringLiteral("pgsock"));
}

ServerStack::~ServerStack()
{
    // The server goes first, while its database is still up. A missing postmaster.pid means that
    // no cluster is running, for instance after a failed initdb, and pg_ctl is then skipped.
    if (m_server) {
        m_server->kill();
        m_server->waitForFinished(5000);
    }
    if (QFile::exists(QDir(m_pgData).filePath(QStringLiteral("postmaster.pid"))))
        runAsPostgres({m_pgBin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_pgData, QStringLiteral("-m"),
                       QStringLiteral("immediate"), QStringLiteral("stop")});
}

// Runs command, whose first element is the program, and waits up to two minutes. Gives an empty
// string on exit code 0, else the program name and its merged output. As root the command becomes
// "runuser -u postgres -- program ...", otherwise it runs as the current user.
QString ServerStack::runAsPostgres(const QStringList &command)
{
    QProcess process;
    QStringList arguments = command;
    QString program = arguments.takeFirst();
    if (::geteuid() == 0) {
        // initdb refuses to run as root.
        arguments = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + arguments;
        program = QStringLiteral("runuser");
    }
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return QStringLiteral("%1: %2").arg(command.first(), QString::fromLocal8Bit(process.readAll()));
    return {};
}

// With -w, pg_ctl returns once the database accepts connections, so the next step can rely on it.
// The empty listen_addresses leaves only the Unix socket in m_socketDir, so no TCP port is needed
// for it.
QString ServerStack::startPostgres()
{
    return runAsPostgres({m_pgBin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_pgData, QStringLiteral("-l"),
                          QDir(m_pgData).filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-o"),
                          QStringLiteral("-c listen_addresses='' -k %1 -c fsync=off -c max_connections=200").arg(m_socketDir),
                          QStringLiteral("start")});
}

QString ServerStack::start()
{
    if (!QFile::exists(m_pgBin + QStringLiteral("/initdb")))
        return QStringLiteral("PostgreSQL 15 introuvable");
    // Also creates the work folder, the parent of the socket folder. As root both are then handed
    // to postgres, since initdb, run as that user, must create pgdata inside.
    QDir().mkpath(m_socketDir);
    const QString user = ::geteuid() == 0 ? QStringLiteral("postgres") : QString::fromLocal8Bit(qgetenv("USER"));
    if (::geteuid() == 0) {
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:"), m_socketDir, m_work});
    }
    if (QString failure = runAsPostgres({m_pgBin + QStringLiteral("/initdb"), QStringLiteral("-D"), m_pgData,
                                         QStringLiteral("-U"), user, QStringLiteral("--auth=trust"), QStringLiteral("-E"),
                                         QStringLiteral("UTF8")});
        !failure.isEmpty())
        return failure;
    if (QString failure = startPostgres(); !failure.isEmpty())
        return failure;
    // A host that is a folder path means the Unix socket in it. The user is the one initdb created
    // with -U, so both must stay the same.
    m_databaseUrl = QStringLiteral("postgresql:///postgres?host=%1&user=%2").arg(m_socketDir, user);
    m_port = freePort();
    return startServer();
}

QString ServerStack::startServer()
{
    m_server = std::make_unique<QProcess>();
    // Appending keeps the output of earlier runs when the server is restarted.
    m_server->setStandardOutputFile(QDir(m_work).filePath(QStringLiteral("server.out")), QIODevice::Append);
    m_server->setStandardErrorFile(QDir(m_work).filePath(QStringLiteral("server.log")), QIODevice::Append);
    // A long run can use a copy of the server, so that builds meanwhile do not change it.
    const QString binary = qEnvironmentVariableIsEmpty("ORVANEL_RUSH_SERVER_BIN") ? QStringLiteral(ORVANEL_SERVER_BIN)
                                                                                : qEnvironmentVariable("ORVANEL_RUSH_SERVER_BIN");
    m_server->start(binary,
                    {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(m_port), QStringLiteral("--database"),
                     m_databaseUrl, QStringLiteral("--schema"), QStringLiteral("rush"), QStringLiteral("--auth-schema"),
                     QStringLiteral("rush_auth"), QStringLiteral("--insecure-open-rules")});
    if (!m_server->waitForStarted(10000))
        return QStringLiteral("orvanel_server n'a pas demarre");
    // Listening once a connection goes through.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return {};
        if (m_server->state() == QProcess::NotRunning)
            return QStringLiteral("orvanel_server s'est arrete (voir server.log)");
        QThread::msleep(100);
    }
    return QStringLiteral("orvanel_server n'ecoute pas");
}

QUrl ServerStack::url() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port));
}

void ServerStack::killServer()
{
    if (!m_server)
        return;
    ::kill(pid_t(m_server->processId()), SIGKILL);
    // Waits for the process to go, so that a startServer() right after can bind the same port.
    m_server->waitForFinished(5000);
}

// The result of the stop is ignored, so a database that is already down is still started. Only the
// start decides what is returned.
QString ServerStack::restartPostgres()
{
    runAsPostgres({m_pgBin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_pgData, QStringLiteral("-m"),
                   QStringLiteral("immediate"), QStringLiteral("stop")});
    return startPostgres();
}

} // namespace rush
