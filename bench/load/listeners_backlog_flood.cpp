#include "listeners_backlog_flood.h"

#include "protocol_client.h"
#include "raw_connection.h"

#include "platform/docdb/wire/wire_codec.h"
#include "platform/docdb/write.h"

#include <QCborArray>
#include <QUuid>

namespace load {

ListenersBacklogFlood::ListenersBacklogFlood(QUrl url, QUrl authorUrl, QString secret, QStringList paths, Shape shape)
    : m_url(std::move(url)), m_authorUrl(std::move(authorUrl)), m_secret(std::move(secret)), m_paths(std::move(paths)),
      m_shape(shape)
{
    m_rewriting.setInterval(1000 / std::max(1, m_shape.rewritesPerSecond));
    connect(&m_rewriting, &QTimer::timeout, this, &ListenersBacklogFlood::rewrite);
}

ListenersBacklogFlood::~ListenersBacklogFlood() = default;

void ListenersBacklogFlood::start()
{
    m_author = std::make_unique<ProtocolClient>();
    m_author->onFailure([](const QString &what) { std::fprintf(stderr, "backlog flood rewrite: %s\n", qPrintable(what)); });
    m_author->open(m_authorUrl, [this] { m_rewriting.start(); });
    for (int i = 0; i < m_shape.connections; ++i)
        connectOne(i);
}

void ListenersBacklogFlood::connectOne(int index)
{
    auto *connection = new RawConnection(m_url, loopbackAddress(m_shape.firstAddress + index), this);
    const QString path = m_paths.at(index % m_paths.size());
    // Once resumed, the listeners open and nothing more is read.
    connection->openResumed(
        m_secret,
        [this, connection, path] {
            for (int listen = 1; listen <= m_shape.listenersEach; ++listen) {
                QCborMap arguments;
                arguments.insert(QLatin1String("path"), path);
                arguments.insert(QLatin1String("listen"), listen);
                connection->send(2 + listen, QStringLiteral("listen"), arguments);
            }
            m_listening += m_shape.listenersEach;
            connection->stopReading();
        },
        [this, connection, index] {
            ++m_cut;
            connection->deleteLater();
            // Back after a pause, as a device would.
            QTimer::singleShot(100, this, [this, index] { connectOne(index); });
        });
}

void ListenersBacklogFlood::rewrite()
{
    if (m_note.isEmpty())
        m_note = QByteArray(1024 * 1024, 'b');
    for (const QString &path : std::as_const(m_paths)) {
        // The database keeps up or the rewrites wait: the flood is what the server pushes.
        if (m_pendingRewrites >= 2 * m_paths.size())
            return;
        const docdb::Map data{{QStringLiteral("note"), docdb::Value(QString::fromLatin1(m_note))},
                              {QStringLiteral("rewrite"), docdb::Value(m_rewrites)}};
        QCborMap arguments;
        arguments.insert(QLatin1String("commitId"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        arguments.insert(QLatin1String("writes"), docdb::wire::encodeWrites({docdb::Write{docdb::Write::Kind::Set, path, data}}));
        arguments.insert(QLatin1String("preconditions"), QCborArray());
        ++m_pendingRewrites;
        ++m_rewrites;
        m_author->request(QStringLiteral("commit"), arguments, [this](const QCborMap &) { --m_pendingRewrites; });
    }
}

QString ListenersBacklogFlood::tally() const
{
    return QStringLiteral("%1 connections of %2 listeners on 1 MB documents: %3 rewrites, %4 listeners opened, %5 "
                          "connections cut")
        .arg(m_shape.connections)
        .arg(m_shape.listenersEach)
        .arg(m_rewrites)
        .arg(m_listening)
        .arg(m_cut);
}

} // namespace load
