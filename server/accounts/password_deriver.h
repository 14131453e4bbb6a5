#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>
#include <sys/types.h>

namespace server {

// Derives passwords in a child process, so that Argon2id's 64 MiB, mapped and populated then
// unmapped at each derivation, live in another address space: in the server's, every other
// thread that faults a page or maps memory would wait on that work. One thread at a time;
// the child starts at the first request, and a child that died or answered nonsense is
// reaped and replaced at the next one. The child only derives: parsing the parameters and
// comparing stay with the caller, so a child gone wrong can at worst answer a wrong hash.
class PasswordDeriver {
public:
    // The server's own binary in its deriving mode.
    static QStringList ownCommand();

    // `command`: the program and its arguments.
    explicit PasswordDeriver(QStringList command = ownCommand());
    // Closes the child's input, on which it ends, and reaps it.
    ~PasswordDeriver();
    PasswordDeriver(const PasswordDeriver &) = delete;
    PasswordDeriver &operator=(const PasswordDeriver &) = delete;

    // libsodium's crypto_pwhash_str text of the password (Argon2id, interactive limits, fresh
    // salt); nothing when it could not be derived.
    std::optional<QByteArray> newHash(const QByteArray &password);
    // The raw 32-byte Argon2id hash; nothing when it could not be derived.
    std::optional<QByteArray> derive(quint64 passes, quint64 memoryBytes, const QByteArray &salt,
                                     const QByteArray &password);

    // The child running, or 0.
    pid_t childPid() const { return m_pid; }

private:
    struct Request;
    std::optional<QByteArray> exchange(const Request &request);
    // What went wrong with the child, or null when it answered (`derived` or not).
    const char *sendAndRead(const Request &request, bool &derived, QByteArray &answer);
    bool startChild();
    void endChild(bool kill);

    QStringList m_command;
    pid_t m_pid = 0;
    int m_socket = -1;
};

} // namespace server
