/*
 * Runs a server program as a child process on schemas of its own and reads its memory and CPU use
 * from /proc. start() passes the schema names on and waits for the line with the port, which url()
 * then uses. The destructor stops the process first and drops the schemas afterwards.
 */
#include "server_process.h"

#include "platform/docdb/postgres/pg_connection.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <unistd.h>

namespace load {

ResidentMemory residentMemory(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    ResidentMemory memory;
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    // Both labels are six characters long, and the number after them is in kB: 307200 becomes 300.
    const auto megabytes = [](const QByteArray &line) {
        return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    };
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            memory.currentMb = megabytes(line);
        else if (line.startsWith("VmHWM:"))
            memory.peakMb = megabytes(line);
    }
    return memory;
}

namespace {

// utime + stime of a /proc/.../stat file, in seconds.
double statCpuSeconds(const QString &path)
{
    QFile stat(path);
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // After the command's closing parenthesis: state is field 3, utime and stime 14 and 15.
    const QByteArray line = stat.readAll();
    // The command may itself contain spaces and parentheses, so counting starts behind the last
    // one. Field 3 becomes index 0, which puts fields 14 and 15 at 11 and 12.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    // The kernel counts in clock ticks: at 100 per second, 250 ticks are 2.5 seconds.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

double cpuSeconds(qint64 pid)
{
    return statCpuSeconds(QStringLiteral("/proc/%1/stat").arg(pid));
}

double mainThreadCpuSeconds(qint64 pid)
{
    // On Linux the main thread's id equals the process id, hence the same number twice.
    return statCpuSeconds(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
}

ServerProcess::ServerProcess(QString program, QByteArray databaseUrl)
    : ServerProcess(std::move(program), std::move(databaseUrl), Options{})
{
}

ServerProcess::ServerProcess(QString program, QByteArray databaseUrl, Options options)
    : m_program(std::move(program)), m_databaseUrl(std::move(databaseUrl)), m_options(std::move(options))
{
    // The names are borrowed and dropping them is left to the other process object, which
    // therefore has to outlive this one.
    if (m_options.sameSchemasAs) {
        m_schema = m_options.sameSchemasAs->m_schema;
        m_authSchema = m_options.sameSchemasAs->m_authSchema;
        m_ownsSchemas = false;
    } else {
        // Base 36 gives digits and lower-case letters only, so the names work unquoted in the DROP
        // statement.
        const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
        m_schema = QStringLiteral("load_") + suffix;
        m_authSchema = QStringLiteral("load_auth_") + suffix;
    }
    // Standard error passes through to the terminal, while standard output stays readable for
    // start().
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

ServerProcess::~ServerProcess()
{
    // The server has to be gone before its schemas are dropped. It gets 10 seconds to end by
    // itself and is then killed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    if (!m_ownsSchemas)
        return;
    // An exception must not leave a destructor, so a failed cleanup is only reported.
    try {
        docdb::PgConnection admin(m_databaseUrl, QString());
        admin.connect();
        for (const QString &schema : {m_schema, m_authSchema})
            admin.exec(QByteArray("DROP SCHEMA IF EXISTS " + schema.toUtf8() + " CASCADE").constData());
    } catch (const std::exception &error) {
        QTextStream(stderr) << "schemas left behind: " << error.what() << Qt::endl;
    }
}

QUrl ServerProcess::url() const
{
    // Valid only after start() has succeeded, as the port is learnt there.
    const bool secure = m_options.arguments.contains(QStringLiteral("--cert"));
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(secure ? QStringLiteral("wss") : QStringLiteral("ws")).arg(m_port));
}

bool ServerProcess::start()
{
    // Port 0 lets the system pick a free port, which the server then has to announce.
    QStringList arguments{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--database"),
                          QString::fromUtf8(m_databaseUrl), QStringLiteral("--schema"), m_schema,
                          QStringLiteral("--auth-schema"), m_authSchema};
    if (m_options.openRules)
        // Every simulated device comes from this one address.
        arguments << QStringLiteral("--insecure-open-rules") << QStringLiteral("--max-connections-per-address")
                  << QStringLiteral("100000");
    m_process.start(m_program, arguments + m_options.arguments);
    if (!m_process.waitForStarted(10000)) {
        QTextStream(stderr) << m_program << ": " << m_process.errorString() << Qt::endl;
        return false;
    }
    // The second condition catches lines still buffered when the process has already ended. The 30
    // seconds apply to each wait for output, not to the whole start.
    while (m_process.waitForReadyRead(30000) || m_process.canReadLine()) {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("listening on ")) {
                // The prefix is 13 characters long and the rest must be a bare number: "listening
                // on 40123" gives 40123, anything else gives 0 and a failed start.
                m_port = line.mid(13).toInt();
                return m_port > 0;
            }
        }
    }
    QTextStream(stderr) << "the server never said it was listening" << Qt::endl;
    return false;
}

} // namespace load
