#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <csignal>
#include <memory>

// Skips the running test (its body or its fixture's SetUp) when no document server can start
// here, saying why.
#define ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER()                                                             \
    do {                                                                                                   \
        if (const QString unavailable = ::testsupport::DocumentServerProcess::unavailableReason();        \
            !unavailable.isEmpty())                                                                        \
            GTEST_SKIP() << unavailable.toStdString();                                                     \
    } while (false)

namespace testsupport {

// One orvanel_server process for a test, on ORVANEL_TEST_PG_URL with schemas of its own
// (dropped when the first server that made them goes), on a free loopback port. The program
// comes from ORVANEL_TEST_SERVER_BIN (set by orvanel_add_server_test), else from the build.
class DocumentServerProcess {
public:
    struct Options {
        // Every request allowed (the store's conformance suite writes arbitrary paths).
        bool openRules = false;
        // Serves the schemas of this running server: a second process on the same database.
        const DocumentServerProcess *sameDatabaseAs = nullptr;
        // Serves these schemas (the second one `schema`_auth), made if missing and kept after
        // the server: data written once and read by later processes.
        QString keptSchema;
        // Passed on as they are (--cert, --key, --listen ...); --listen replaces 127.0.0.1:0.
        QStringList extraArguments;
        int poolSize = 4;
        // The server's database connections go by this application name, for a test to find
        // them among those of other tests (pg_stat_activity, pg_terminate_backend).
        QString applicationName;
    };

    // Empty when a server can be started here, else why not (for GTEST_SKIP).
    static QString unavailableReason();
    static QString serverBinary();
    static QByteArray databaseUrl();

    // Starts the server and waits until it listens; throws std::runtime_error with the
    // server's own output when it does not.
    DocumentServerProcess();
    explicit DocumentServerProcess(Options options);
    ~DocumentServerProcess();
    DocumentServerProcess(const DocumentServerProcess &) = delete;
    DocumentServerProcess &operator=(const DocumentServerProcess &) = delete;

    // ws://127.0.0.1:PORT (wss:// with --cert).
    QUrl url() const;
    quint16 port() const { return m_port; }
    const QString &schema() const { return m_schema; }
    const QString &authSchema() const { return m_authSchema; }
    // What the server wrote on its standard error so far.
    QString errorOutput();
    bool isRunning() const;
    // The server's process id while it runs (a test kills it at a moment of its choosing).
    qint64 processId() const { return m_process ? m_process->processId() : 0; }
    void stop();
    // Sends SIGTERM (or another signal) and waits for the server to end (both steps below).
    int terminate(int signalNumber = SIGTERM);
    void askToStop(int signalNumber = SIGTERM);
    // Waits for the server to end, handling this thread's events meanwhile (a client here
    // answers the server's close frame). The exit code; -1 when the server crashed or had to
    // be killed.
    int waitForExit();

private:
    void start(const Options &options);
    void dropSchemas();

    std::unique_ptr<QProcess> m_process;
    QString m_schema;
    QString m_authSchema;
    bool m_ownsSchemas = false;
    bool m_secure = false;
    quint16 m_port = 0;
    QByteArray m_errorOutput;
};

} // namespace testsupport
