#pragma once

#include "flood.h"

#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace load {

class ProtocolClient;

// Connections that each listen several times to a large document of their own, rewritten
// a few times a second, and read none of the pushes; each cut connection comes back and
// listens again. The rewrites go through `authorUrl` (a server with open rules on the same
// database).
class ListenersBacklogFlood : public Flood {
public:
    struct Shape {
        int connections = 16;
        int listenersEach = 10;
        int rewritesPerSecond = 2;
        int firstAddress = 0;
    };
    ListenersBacklogFlood(QUrl url, QUrl authorUrl, QString secret, QStringList paths, Shape shape);
    ~ListenersBacklogFlood() override;
    void start() override;
    QString tally() const override;

private:
    void connectOne(int index);
    void rewrite();

    QUrl m_url;
    QUrl m_authorUrl;
    QString m_secret;
    QStringList m_paths;
    Shape m_shape;
    std::unique_ptr<ProtocolClient> m_author;
    QTimer m_rewriting;
    QByteArray m_note;
    int m_pendingRewrites = 0;
    qint64 m_rewrites = 0;
    qint64 m_listening = 0;
    qint64 m_cut = 0;
};

} // namespace load
