/*
 * Runs a server program as a child process and gives tests its address. The constructor settles
 * which two schemas to serve, launches the program and blocks until its standard output announces
 * the port. terminate() and waitForExit() end the process but leave its object and the schemas in
 * place; stop(), which the destructor also calls, releases the object and then drops the schemas
 * if their names were made up here. Standard error gathers in a buffer that outlives the process.
 */
#include "document_server_process.h"

#include "platform/docdb/postgres/pg_connection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Generous: the first start creates the schemas, and a loaded machine is slow.
constexpr int startTimeoutMs = 60000;

QByteArray withApplicationName(QByteArray url, const QString &name)
{
    if (name.isEmpty())
        return url;
    const bool isUri = url.startsWith("postgresql://") || url.startsWith("postgres://");
    const char *separator = !isUri ? " " : url.contains('?') ? "&" : "?";
    return url + separator + "application_name=" + name.toUtf8();
}

// 64 random bits take at most 13 digits in base 36, so even with srv_ and _auth a name has 22
// characters, within PostgreSQL's usual limit of 63 bytes.
QString freshSchemaName()
{
    return QStringLiteral("srv_%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
}

} // namespace

QString DocumentServerProcess::serverBinary()
{
    const QString fromEnvironment = qEnvironmentVariable("ORVANEL_TEST_SERVER_BIN");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
#ifdef ORVANEL_TEST_SERVER_BIN_DEFAULT
    return QStringLiteral(ORVANEL_TEST_SERVER_BIN_DEFAULT);
#else
    return {};
#endif
}

QByteArray DocumentServerProcess::databaseUrl()
{
    return qgetenv("ORVANEL_TEST_PG_URL");
}

QString DocumentServerProcess::unavailableReason()
{
    if (databaseUrl().isEmpty())
        return QStringLiteral("ORVANEL_TEST_PG_URL is not set: no PostgreSQL server");
    if (!QFileInfo(serverBinary()).isExecutable())
        return QStringLiteral("orvanel_server not found (ORVANEL_TEST_SERVER_BIN=%1)").arg(serverBinary());
    return {};
}

DocumentServerProcess::DocumentServerProcess() : DocumentServerProcess(Options{})
{
}

DocumentServerProcess::DocumentServerProcess(Options options)
{
    // A borrowed pair takes precedence over keptSchema, and neither is dropped here. A lender that
    // owns its pair drops it on stopping, so it should outlive the borrower.
    if (options.sameDatabaseAs) {
        m_schema = options.sameDatabaseAs->schema();
        m_authSchema = options.sameDatabaseAs->authSchema();
    } else if (!options.keptSchema.isEmpty()) {
        m_schema = options.keptSchema;
        m_authSchema = m_schema + QStringLiteral("_auth");
    } else {
        m_schema = freshSchemaName();
        m_authSchema = m_schema + QStringLiteral("_auth");
        m_ownsSchemas = true;
    }
    try {
        start(options);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the process and schemas
        // are cleaned up here.
        stop();
        throw;
    }
}

DocumentServerProcess::~DocumentServerProcess()
{
    stop();
}

void DocumentServerProcess::start(const Options &options)
{
    QStringList arguments{QStringLiteral("--database"), QString::fromUtf8(withApplicationName(databaseUrl(), options.applicationName)),
                          QStringLiteral("--schema"), m_schema,
                          QStringLiteral("--auth-schema"), m_authSchema,
                          QStringLiteral("--pool"), QString::number(options.poolSize)};
    if (!options.extraArguments.contains(QStringLiteral("--listen")))
        arguments << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0");
    if (options.openRules)
        arguments << QStringLiteral("--insecure-open-rules");
    arguments << options.extraArguments;
    m_secure = options.extraArguments.contains(QStringLiteral("--cert"));

    m_process = std::make_unique<QProcess>();
    // The server stops with the process that started it, however that one ends (a crash, a
    // signal, a static holding it past the application's end): none is left behind.
    const pid_t starter = ::getpid();
    // Runs in the child between fork and exec, where only async-signal-safe calls belong. Linux
    // sends the death signal when the starting thread ends, so that thread must live as long as
    // the server is needed.
    m_process->setChildProcessModifier([starter] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would come; the changed parent id
        // reveals this.
        if (::getppid() != starter)
            ::raise(SIGTERM);
    });
    m_process->start(serverBinary(), arguments);
    if (!m_process->waitForStarted(startTimeoutMs))
        throw std::runtime_error("orvanel_server did not start: " + m_process->errorString().toStdString());

    static const QRegularExpression listening(QStringLiteral("^listening on (\\d+)$"));
    const QDeadlineTimer deadline(startTimeoutMs);
    // The wait is cut into 100 ms slices so that an exit or the deadline is noticed even when the
    // server prints nothing.
    while (!deadline.hasExpired()) {
        while (m_process->canReadLine()) {
            const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
            if (const auto match = listening.match(line); match.hasMatch()) {
                m_port = quint16(match.captured(1).toUInt());
                return;
            }
        }
        if (m_process->state() == QProcess::NotRunning)
            break;
        m_process->waitForReadyRead(100);
    }
    throw std::runtime_error("orvanel_server is not listening: " + errorOutput().toStdString());
}

QUrl DocumentServerProcess::url() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(m_secure ? QStringLiteral("wss") : QStringLiteral("ws")).arg(m_port));
}

QString DocumentServerProcess::errorOutput()
{
    if (m_process)
        m_errorOutput += m_process->readAllStandardError();
    return QString::fromUtf8(m_errorOutput);
}

bool DocumentServerProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void DocumentServerProcess::stop()
{
    if (m_process) {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(10000)) {
                m_process->kill();
                m_process->waitForFinished(10000);
            }
        }
        // Saves the remaining output, which would be lost with the process object.
        errorOutput();
        m_process.reset();
    }
    // Comes after the process has ended, as its open transactions could block the drop. Clearing
    // the flag keeps a second stop() from dropping again.
    if (m_ownsSchemas) {
        dropSchemas();
        m_ownsSchemas = false;
    }
}

int DocumentServerProcess::terminate(int signalNumber)
{
    askToStop(signalNumber);
    return waitForExit();
}

void DocumentServerProcess::askToStop(int signalNumber)
{
    // Without a running process the id is 0, and kill() with 0 would signal the test's own process
    // group.
    if (isRunning())
        ::kill(pid_t(m_process->processId()), signalNumber);
}

int DocumentServerProcess::waitForExit()
{
    if (!m_process)
        return -1;
    const QDeadlineTimer deadline(60000);
    // Events and the process get up to 10 ms in turn, for about 60 s. No handler run here may call
    // stop(), which would delete the process under the loop.
    while (m_process->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m_process->waitForFinished(10);
    }
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(10000);
        return -1;
    }
    errorOutput();
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

void DocumentServerProcess::dropSchemas()
{
    try {
        docdb::PgConnection admin(databaseUrl(), QString());
        admin.connect();
        // IF EXISTS covers a server that ended before creating its schemas.
        for (const QString &schema : {m_schema, m_authSchema})
            admin.exec(QByteArray("DROP SCHEMA IF EXISTS \"" + schema.toUtf8() + "\" CASCADE").constData());
    } catch (const std::exception &) {
        // A left-over schema of a test is harmless.
    }
}

} // namespace testsupport
