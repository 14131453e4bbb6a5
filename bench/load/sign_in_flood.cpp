/*
 * Keeps sign-ins flowing on a fixed number of connections, each driven by its own answers. A
 * connection says hello, sends request 2, and from then on the answer to one request triggers the
 * next, so the pace is set by the server. A connection that ends is counted and replaced, while
 * the counters for the tally run on across replacements.
 */
#include "sign_in_flood.h"

#include "raw_connection.h"

#include <QTimer>

namespace load {

SignInFlood::SignInFlood(QUrl url, int connections, int firstAddress)
    : m_url(std::move(url)), m_connections(connections), m_firstAddress(firstAddress)
{
}

void SignInFlood::start()
{
    for (int i = 0; i < m_connections; ++i)
        connectOne(i);
}

void SignInFlood::connectOne(int index)
{
    // Each index has its own loopback address, firstAddress + index, and a replacement connection
    // takes the same one again.
    auto *connection = new RawConnection(m_url, loopbackAddress(m_firstAddress + index), this);
    const auto signIn = [this, connection, index](qint64 id) {
        QCborMap credentials;
        credentials.insert(QLatin1String("email"), QStringLiteral("nobody%1.%2@example.test").arg(index).arg(id));
        credentials.insert(QLatin1String("password"), QStringLiteral("not the right one 123"));
        connection->send(id, QStringLiteral("signIn"), credentials);
        ++m_sent;
    };
    connection->onFrame([this, signIn](const QCborMap &frame) {
        const qint64 id = frame.value(QLatin1String("id")).toInteger();
        // Sign-ins are numbered from 2, so a lower id, or a missing one (read as 0), answers none
        // of them and must not trigger another.
        if (id < 2)
            return;
        // A frame without an error gives an empty code, and every code but too-many-requests goes
        // to the other count.
        const QString code = frame.value(QLatin1String("error")).toMap().value(QLatin1String("code")).toString();
        if (code == QLatin1String("too-many-requests"))
            ++m_tooMany;
        else
            ++m_wrongPassword;
        signIn(id + 1);
    });
    connection->open(
        RawConnection::Stage::Upgrade,
        [connection, signIn] {
            connection->sendHello();
            signIn(2);
        },
        [this, connection, index] {
            ++m_cut;
            connection->deleteLater();
            QTimer::singleShot(100, this, [this, index] { connectOne(index); });
        });
}

QString SignInFlood::tally() const
{
    return QStringLiteral("%1 connections: %2 sign-ins sent, %3 derived (wrong password), %4 too-many-requests, %5 cut")
        .arg(m_connections)
        .arg(m_sent)
        .arg(m_wrongPassword)
        .arg(m_tooMany)
        .arg(m_cut);
}

} // namespace load
