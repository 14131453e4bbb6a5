#pragma once

#include <QProcess>
#include <QString>
#include <QUrl>

#include <memory>

namespace rush {

// A throw-away PostgreSQL (as scripts/test starts it) and one document server on it, on a
// fixed loopback port so that restarts come back where the devices look.
class ServerStack {
public:
    explicit ServerStack(const QString &workDir);
    ~ServerStack();

    // Empty on success, else why not.
    QString start();
    QUrl url() const;
    quint16 port() const { return m_port; }

    void killServer();
    QString startServer();
    // An immediate stop and a start again, as a crash and restart would.
    QString restartPostgres();

private:
    QString runAsPostgres(const QStringList &command);
    QString startPostgres();

    QString m_work;
    QString m_pgBin;
    QString m_pgData;
    QString m_socketDir;
    QString m_databaseUrl;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_server;
};

} // namespace rush
