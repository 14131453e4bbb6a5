#pragma once

#include <QProcess>
#include <QString>
#include <QUrl>

namespace load {

// VmRSS and VmHWM (peak) of a process in MB, from /proc/<pid>/status; 0 when unreadable.
struct ResidentMemory {
    double currentMb = 0;
    double peakMb = 0;
};
ResidentMemory residentMemory(qint64 pid);

// The orvanel_server under load: a process of its own on a fresh schema with open rules,
// on a loopback port it picks, stopped and its schemas dropped at the end.
class ServerProcess {
public:
    ServerProcess(QString program, QByteArray databaseUrl);
    ~ServerProcess();

    // Waits for "listening on <port>"; false (with the reason on stderr) when it never came.
    bool start();
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port)); }
    qint64 pid() const { return m_process.processId(); }

private:
    QString m_program;
    QByteArray m_databaseUrl;
    QString m_schema;
    QString m_authSchema;
    QProcess m_process;
    int m_port = 0;
};

} // namespace load
