#pragma once

#include "server/mail/account_pages.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace server::net {

class DatabaseWorkerPool;

// One browser's request for the page of a mail's link, on the server's own port: reads it,
// answers the French page and closes. Setting a password derives it on the password
// threads, like a sign-in. Main thread; deletes itself once the connection ends.
class PageExchange : public QObject {
    Q_OBJECT

public:
    // Takes the socket. `passwordCapacity`: derivations running or waiting beyond which a
    // new one is refused for now.
    PageExchange(QTcpSocket *socket, DatabaseWorkerPool &pool, DatabaseWorkerPool &passwordPool, int passwordCapacity,
                 QObject *parent = nullptr);

    // A request not read and answered within this time is cut.
    static constexpr int deadlineMs = 60000;

private:
    void readRequest();
    void handle(const mail::PageRequest &request);
    void showLink(const QString &kind, const QString &token);
    void setPassword(const QString &token, const QString &password, const QString &confirmation);
    void verifyAddress(const QString &token);
    void answer(const QByteArray &response);

    QTcpSocket *m_socket;
    DatabaseWorkerPool &m_pool;
    DatabaseWorkerPool &m_passwordPool;
    int m_passwordCapacity;
    QByteArray m_received;
    QTimer m_deadline;
    bool m_answered = false;
};

} // namespace server::net
