#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <variant>

namespace docdb::remote {

struct LinkOptions {
    // wss://host:port, or ws:// on a loopback address (tests).
    QUrl url;
    // SHA-256 of the server certificate (hex); when set, that certificate is accepted even
    // self-signed, and no other.
    QByteArray pinnedCertificateSha256;
    // An answer not heard for this long counts the connection as dead.
    std::chrono::milliseconds responseTimeout{15000};
};

// The one WebSocket of a device to the document server, shared by the document store and
// the accounts. Lives on the thread that makes it, whose event loop must run (nothing on
// it may wait for an answer without running it), and reconnects by itself. Every call may
// be made from any thread and resumes on the caller's thread, from its event loop; made on
// the link's own thread, it is sent at once. The signals come from the link's event loop,
// never from inside a call: a receiver may call the link or destroy it.
class RemoteLink : public QObject {
    Q_OBJECT

public:
    explicit RemoteLink(LinkOptions options, QObject *parent = nullptr);
    ~RemoteLink() override;

    // Sends one request and resumes with the answer's "ok" value. Throws the answer's error
    // as docdb::CloudError, or "unavailable" when the server cannot be reached or the
    // connection broke before the answer came.
    QCoro::Task<QCborValue> call(QString op, QCborMap arguments = {});
    // The same with arguments already written as one CBOR map (a commit's writes, written
    // straight from the documents), sent as they are.
    QCoro::Task<QCborValue> callEncoded(QString op, QByteArray arguments);
    // The same, resuming with the whole answer frame ({"id", "ok"}) as the server sent it,
    // for a caller that reads only what it needs of a large answer.
    QCoro::Task<QByteArray> callForFrame(QString op, QByteArray arguments);

    // Sends one request whose answer nobody waits for: nothing of the caller is kept until
    // it comes.
    void tell(QString op, QCborMap arguments);

    // The kept session's secret, sent as "resume" first on every new connection (empty: none).
    void setSessionSecret(QString secret);

    bool isConnected() const;

signals:
    // A new connection is ready (hello and resume done): listeners and queues go on.
    void connected();
    void disconnected();
    // A push frame from the server ({"push": ...}).
    void pushed(const QCborMap &frame);
    // The kept session was refused on a new connection, or the server ended it
    // ({"push": "sessionEnded"}): the account is signed out.
    void sessionRefused();
    // Another account (or none) acts on the link from now on.
    void accountChanged();

private:
    QCoro::Task<std::variant<QCborValue, QByteArray>> send(QString op, QByteArray arguments, bool wantsFrame);

    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace docdb::remote
