#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace load {

// VmRSS and VmHWM (peak) of a process in MB, from /proc/<pid>/status; 0 when unreadable.
struct ResidentMemory {
    double currentMb = 0;
    double peakMb = 0;
};
ResidentMemory residentMemory(qint64 pid);
// CPU time a process has used so far (user and system, all threads), in seconds; 0 when unreadable.
double cpuSeconds(qint64 pid);
// The same for its main thread alone.
double mainThreadCpuSeconds(qint64 pid);

// The orvanel_server under load: a process of its own on a loopback port it picks, stopped
// at the end. By default on fresh schemas with open rules, dropped at the end.
class ServerProcess {
public:
    struct Options {
        // Off: the real rules (and TLS when the arguments name --cert and --key).
        bool openRules = true;
        // Serves the schemas of this running server; they stay its own to drop.
        const ServerProcess *sameSchemasAs = nullptr;
        // Passed on after the others.
        QStringList arguments;
    };

    ServerProcess(QString program, QByteArray databaseUrl);
    ServerProcess(QString program, QByteArray databaseUrl, Options options);
    ~ServerProcess();

    // Waits for "listening on <port>"; false (with the reason on stderr) when it never came.
    bool start();
    // ws://127.0.0.1:PORT, wss:// with a certificate.
    QUrl url() const;
    qint64 pid() const { return m_process.processId(); }

private:
    QString m_program;
    QByteArray m_databaseUrl;
    Options m_options;
    QString m_schema;
    QString m_authSchema;
    bool m_ownsSchemas = true;
    QProcess m_process;
    int m_port = 0;
};

} // namespace load
