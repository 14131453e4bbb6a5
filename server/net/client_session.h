#pragma once

#include "account_operations.h"
#include "database_worker_pool.h"
#include "listen_target.h"
#include "rate_limit.h"
#include "server_context.h"
#include "wire_answers.h"

#include "server/rules/access_rules.h"

#include "platform/docdb/cloud_error.h"

#include <QCborMap>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QQueue>

#include <optional>

namespace server::net {

class DeviceSocket;

// A changed document as pushed to listeners: its change sequence and its Doc, encoded to
// CBOR once for every listener it goes to.
struct PushedChange {
    qint64 sequence = 0;
    QByteArray document;
    QString path;
    // Only noted (`document` empty): read as it is then when the push is sent. `revision`:
    // of the change (0: a deletion); a document read at an older one is read again.
    bool unread = false;
    qint64 revision = 0;
};

// One device connection: decodes its frames, evaluates each request for the account bound to
// it and answers in the order received (one request at a time, so that queued writes apply in
// the order sent). Main thread; its socket is on a connection thread.
class ClientSession : public QObject {
    Q_OBJECT

public:
    // Takes `socket` and opens it. `helloDeadline`: a connection that has not said hello by
    // then is cut.
    ClientSession(DeviceSocket *socket, ServerContext context, QDeadlineTimer helloDeadline, QObject *parent = nullptr);
    ~ClientSession() override;

    // The signed-in account requests are evaluated for (nullopt: nobody).
    const std::optional<rules::Caller> &caller() const { return m_caller; }
    // Identifies the caller among others: the uid, empty when signed out.
    QString callerKey() const { return m_caller ? m_caller->uid : QString(); }

    // Changes of a listener's target, already filtered for the caller, in order; unread ones
    // are judged for the caller when read.
    void pushChanges(quint64 listenId, const QList<PushedChange> &changes);
    // This listener holds pushes until the device reads: a change for it only needs noting.
    bool holdsPushesFor(quint64 listenId) const;
    // The session this connection carries was ended (here or elsewhere): its listeners end
    // with an error and its requests are refused until it signs in again.
    void endSession();
    // Ends a listener with an error the device is told about.
    void endListen(quint64 listenId, const docdb::CloudError &error);

    // Frames and messages beyond these sizes close the connection.
    static constexpr quint64 maxMessageBytes = 16 * 1024 * 1024;
    // Requests waiting beyond this many, or these many bytes, are refused ("unavailable").
    static constexpr qsizetype maxQueuedRequests = 1000;
    static constexpr qsizetype maxQueuedBytes = 64 * 1024 * 1024;
    // A push carrying a document of at least this many bytes to a connection already behind
    // (its requests paused) waits until the device has read: what it holds is the documents'
    // shared bytes, not a copy per push, and only their latest versions reach it.
    static constexpr qsizetype largePushBytes = 64 * 1024;
    // Bytes of the frames handed to the socket and not yet seen written to the network (the
    // socket's own count misses what waits encrypted). Beyond ServerLimits::requestPauseBytes
    // the connection's requests wait; a device that reads slower than its pushes come is cut
    // off beyond ServerLimits::maxUnwrittenBytes: it resumes its listeners from their last
    // sequence when it connects again.
    qint64 unwrittenBytes() const;
    // Not closed yet (closing counts as open).
    bool isOpen() const;
    // Hands over a close frame and counts it.
    void close(const QString &reason);

signals:
    void closed(ClientSession *session);

private:
    struct Request {
        quint64 id = 0;
        QString op;
        QByteArray frame;
        QCborMap arguments; // the frame decoded, once dispatched (on the worker for documents)
        qsizetype bytes = 0;
    };
    struct ListenState {
        bool answered = false;
        qint64 sequence = 0;             // changes up to this one are in the answer
        QList<PushedChange> waiting;     // pushed before the answer went out
        QList<PushedChange> held;        // while the device reads what it was sent, one per document
        // Ended while its first read ran: the answer tells the device, no push before it.
        std::optional<docdb::CloudError> endedBeforeAnswer;
    };

    void receive(const QByteArray &bytes);
    void startNext();
    // More of this connection's answers wait to be written than its next request may add to.
    bool answersWaitToBeRead() const;
    void dispatch(Request &request);
    void finish(const Request &request, const QCborValue &ok);
    void finishWithFrame(const FrameParts &frame);
    // The answer frame of a request, or its refusal when larger than an answer may be.
    void finishAnswer(const Request &request, const FrameParts &frame);
    void fail(const Request &request, const docdb::CloudError &error);
    // All connections' unwritten bytes and `needed` more would pass their budget: the
    // connections furthest behind are cut until they fit.
    void cutFurthestBehind(qint64 needed);
    // The encoded documents the server keeps between reads: part of the same budget.
    qint64 keptAnswerBytes() const;
    // After a request refused for the device's rate: nothing more is read from it for a
    // while, and a device refused that many times without a request admitted between is cut.
    void slowDown();
    void finishAsync();

    void hello(const Request &request);
    void documentRequest(const Request &request);
    void accountRequest(const Request &request);
    // Throws "too-many-requests" when this account request is beyond its limits.
    DatabaseWorkerPool &admitAccountRequest(const QString &op);
    void listen(const Request &request);
    void unlisten(const Request &request);
    void bind(const AccountAnswer &answer);

    void send(const QCborMap &frame);
    void sendFrame(const QByteArray &frame);
    // False when the frame may not go: the connection is closed, or is cut now for it.
    bool makeRoomFor(qint64 bytes);
    void abort();
    void sendError(std::optional<quint64> id, const docdb::CloudError &error);
    void sendPush(quint64 listenId, const QList<PushedChange> &changes);
    // Keeps `changes` until the device has read: only the latest of each document.
    void holdPushes(ListenState &state, const QList<PushedChange> &changes);
    void waitForReadToPush();
    void sendHeldPushes();
    // Reads the documents held pushes only noted; false when there are none. Sends the held
    // pushes once they are read.
    bool readHeldDocuments();

    DeviceSocket *m_socket;
    ServerContext m_context;
    // As this thread last heard of the socket: handed a close or abort, or disconnected.
    bool m_connected = true;
    bool m_open = true;
    QQueue<Request> m_queue;
    qsizetype m_queuedBytes = 0;
    bool m_busy = false;
    std::optional<rules::Caller> m_caller;
    QString m_secret;
    QHash<quint64, ListenState> m_listens;
    bool m_paused = false; // requests wait for the device to read
    bool m_pushesHeld = false; // some listener holds pushes until then
    bool m_readingHeld = false; // the documents of noted changes are being read
    bool m_slowed = false; // requests wait after a refusal for the device's rate
    int m_refusalsInARow = 0;
    // Its turn among the connections on the request pool.
    PoolShare m_poolShare;
    bool m_greeted = false;
    bool m_sessionEnded = false;
    RateLimit m_signIns;
};

} // namespace server::net
