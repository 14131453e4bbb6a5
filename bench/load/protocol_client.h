#pragma once

#include <QCborMap>
#include <QHash>
#include <QObject>
#include <QUrl>
#include <QWebSocket>

#include <functional>

namespace load {

// A bare client of the document server's protocol: one WebSocket, requests with ids and
// their answers, pushes handed on as they come. No cache, no queue: what 500 simulated
// devices can afford in one process.
class ProtocolClient : public QObject {
    Q_OBJECT

public:
    using AnswerHandler = std::function<void(const QCborMap &answer)>;
    using PushHandler = std::function<void(const QCborMap &push)>;
    using FailureHandler = std::function<void(const QString &what)>;

    explicit ProtocolClient(QObject *parent = nullptr);
    ~ProtocolClient() override;

    // Over wss://, the server's certificate is taken unchecked: the benches' own server on
    // the loopback. Before open().
    void acceptAnyCertificate();
    // Opens the connection and sends "hello"; `ready` runs once the server answered it.
    void open(const QUrl &url, std::function<void()> ready);
    // `answered` gets the whole answer frame: {"id", "ok"} or {"id", "error"}.
    void request(const QString &op, QCborMap arguments, AnswerHandler answered);
    void onPush(PushHandler handler) { m_pushed = std::move(handler); }
    // A broken connection, or an answer the server refused with an error.
    void onFailure(FailureHandler handler) { m_failed = std::move(handler); }

private:
    void receive(const QByteArray &bytes);
    void fail(const QString &what);

    QWebSocket m_socket;
    quint64 m_nextId = 1;
    QHash<quint64, AnswerHandler> m_pending;
    PushHandler m_pushed;
    FailureHandler m_failed;
};

// The "ok" value of an answer, or a failure reported through `failed` and an empty value.
QCborValue okValue(const QCborMap &answer, const ProtocolClient::FailureHandler &failed);

} // namespace load
