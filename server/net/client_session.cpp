/*
 * Serves one device connection: it queues the request frames the device sends, runs them one at a
 * time in the order they came, and answers each in a frame that carries its id. Database and
 * account work goes to worker pools; the request stays marked busy until the result comes back,
 * then the next one starts. Pushes for open listeners go out beside this queue, but never before
 * the answer to their listen. What the device has not read yet steers everything: past one
 * threshold requests pause and large pushes are held, past a higher one the connection is cut, and
 * a total shared by the connections can cut those furthest behind.
 */
#include "client_session.h"

#include "account_limits.h"
#include "aggregate_request.h"
#include "answer_cache.h"
#include "change_fanout.h"
#include "commit_frame.h"
#include "device_socket.h"
#include "database_worker_pool.h"
#include "document_operations.h"
#include "frame_head.h"
#include "listener_registry.h"
#include "session_holders.h"
#include "server_config.h"
#include "wire_answers.h"

#include "platform/auth/auth_error.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/docdb/wire/wire_codec.h"

#include <QCborArray>
#include <QtEndian>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>

// The warning threshold keeps the debug lines of both categories silent until logging rules turn
// them on.
Q_LOGGING_CATEGORY(lcRequests, "orvanel.server.requests", QtWarningMsg)
// Requests paused and resumed for the answers a device has not read yet.
Q_LOGGING_CATEGORY(lcBacklog, "orvanel.server.backlog", QtWarningMsg)

namespace server::net {

namespace wire = docdb::wire;
using namespace Qt::Literals::StringLiterals;

namespace {

docdb::CloudError invalid(const QString &message)
{
    return docdb::CloudError::store(docdb::codes::invalidArgument, message);
}

QByteArray answerFrame(quint64 id, const QCborValue &ok)
{
    QCborMap frame;
    frame.insert("id"_L1, qint64(id));
    frame.insert("ok"_L1, ok);
    return wire::toFrame(frame);
}

// The start of that frame, up to its "ok" value.
QByteArray answerHead(quint64 id)
{
    // The map head promises two entries, so exactly one encoded value must follow these bytes. For
    // id 5 they are A2, 62 "id", 05, 62 "ok".
    QByteArray head;
    appendCborHead(head, CborMajor::Map, 2);
    wire::appendText(head, u"id");
    head += cborOf(qint64(id));
    wire::appendText(head, u"ok");
    return head;
}

// The same frame around an "ok" value already encoded.
QByteArray answerFrame(quint64 id, const QByteArray &ok)
{
    return answerHead(id) + ok;
}

// Around one in parts: only the head is added, the parts are not copied.
FrameParts answerFrame(quint64 id, FrameParts ok)
{
    ok.prepend(answerHead(id));
    return ok;
}

// What a connection whose session ended may still ask: to sign in again.
bool opensSession(const QString &op)
{
    return op == QLatin1String("hello") || op == QLatin1String("signIn") || op == QLatin1String("createAccount")
        || op == QLatin1String("resume") || op == QLatin1String("signOut") || op == QLatin1String("sendPasswordReset");
}

docdb::CloudError sessionEnded()
{
    return docdb::CloudError::store(docdb::codes::permissionDenied,
                                    QStringLiteral("Session terminee: reconnectez-vous pour continuer."));
}

// CBOR gives negative numbers a major type of their own, holding -1 - n, so a plain cast to
// unsigned would write another number. For -1, QCborValue writes the single byte 20.
void appendInteger(QByteArray &out, qint64 value)
{
    if (value >= 0)
        appendCborHead(out, CborMajor::Unsigned, quint64(value));
    else
        out += QCborValue(value).toCbor();
}

// What the documents of one answer may weigh: an answer is started once the connection has at
// most requestPauseBytes unwritten, and must then fit under the cut, frame and all (a pause set
// above half the cut leaves answers half of it).
qint64 maxAnswerBytes(const ServerLimits &limits)
{
    constexpr qint64 frameRoom = 64 * 1024;
    // With a cut at 16 MiB and a pause at 1 MiB, the backlog is 1 MiB and an answer may take 15
    // MiB less 64 KiB. With the pause at 12 MiB, the backlog counts as 8 MiB and an answer gets 8
    // MiB less 64 KiB. The lower bound of 64 KiB keeps the result positive when the limits are
    // tiny.
    const qint64 backlog = std::min(limits.requestPauseBytes, limits.maxUnwrittenBytes / 2);
    return std::max<qint64>(frameRoom, limits.maxUnwrittenBytes - backlog - frameRoom);
}

// What a request of the pool is charged besides the bytes it read and answered: requests for
// little take their turn too.
constexpr qint64 requestBaseCost = 4096;

// These have their arguments decoded on the worker. A listen also reads documents but is left out,
// because its listener must be registered on this thread before the read starts.
bool isDocumentOp(const QString &op)
{
    return op == QLatin1String("get") || op == QLatin1String("query") || op == QLatin1String("commit")
        || op == QLatin1String("aggregate");
}

} // namespace

ClientSession::ClientSession(DeviceSocket *socket, ServerContext context, QDeadlineTimer helloDeadline, QObject *parent)
    : QObject(parent), m_socket(socket), m_context(context),
      m_signIns(context.limits.signInsPerMinutePerConnection, std::chrono::minutes(1))
{
    // A deadline already passed gives a delay of zero: the cut then comes from the event loop, not
    // from inside the constructor. With `this` as context, the timer does nothing once the session
    // is destroyed.
    if (!helloDeadline.isForever())
        QTimer::singleShot(std::max<qint64>(0, helloDeadline.remainingTime()), this, [this] {
        if (m_greeted)
            return;
        qWarning("Connexion coupee: l'appareil %s n'a pas dit bonjour a temps", qPrintable(m_socket->peerAddress().toString()));
        abort();
    });
    m_socket->countUnwrittenIn(m_context.unwritten);
    connect(m_socket, &DeviceSocket::binaryReceived, this, &ClientSession::receive);
    // The error carries no id, since a text frame is not parsed for one, and the connection stays
    // open.
    connect(m_socket, &DeviceSocket::textReceived, this, [this] {
        sendError(std::nullopt, invalid(QStringLiteral("Trame texte refusee: le protocole est en CBOR binaire.")));
    });
    connect(m_socket, &DeviceSocket::disconnected, this, [this] {
        m_connected = false;
        m_open = false;
        emit closed(this);
    });
    // One notice serves both kinds of waiting, held pushes and paused requests. The pushes are
    // queued first, so they are sent before the next request starts. Each of the two calls checks
    // the backlog again and may go back to waiting.
    connect(m_socket, &DeviceSocket::drained, this, [this] {
        if (m_pushesHeld)
            QMetaObject::invokeMethod(this, &ClientSession::sendHeldPushes, Qt::QueuedConnection);
        if (!m_paused)
            return;
        m_paused = false;
        qCDebug(lcBacklog, "Requetes reprises: %lld octets non ecrits", m_socket->unwrittenBytes());
        // Not from within the socket's own signal: the next answer writes to it.
        QMetaObject::invokeMethod(this, &ClientSession::startNext, Qt::QueuedConnection);
    });
    // What the device said meanwhile comes now: connected above.
    m_socket->open();
}

ClientSession::~ClientSession()
{
    // Without this, the holders of that secret would still include a destroyed session, and bind()
    // on another connection would call endSession() on it.
    m_context.sessions.release(m_secret, this);
    // On its own thread, after the calls handed to it.
    m_socket->release();
}

void ClientSession::receive(const QByteArray &bytes)
{
    // Closed or cut from here: nothing it sent since is read.
    if (!m_connected)
        return;
    // Only the envelope is read here: the main thread serves every device, and a commit's
    // documents are decoded on the worker that runs it.
    FrameHead head;
    try {
        head = readFrameHead(bytes);
    } catch (const docdb::CloudError &error) {
        // A frame whose envelope cannot be read has no id to answer to. The error goes without
        // one, and the requests already queued are not affected.
        sendError(std::nullopt, error);
        return;
    }
    if (!head.id) {
        sendError(std::nullopt, invalid(QStringLiteral("Requete sans identifiant.")));
        return;
    }
    if (!head.op) {
        sendError(*head.id, invalid(QStringLiteral("Requete sans operation.")));
        return;
    }
    // The size is kept with the request so that startNext() takes off exactly what is added here.
    Request request{*head.id, *head.op, bytes, {}, bytes.size()};
    // Both the count and the bytes are bounded, and the frame being added is included. A single
    // frame larger than maxQueuedBytes is therefore refused even when the queue is empty.
    if (m_queue.size() >= maxQueuedRequests || m_queuedBytes + request.bytes > maxQueuedBytes) {
        sendError(request.id, docdb::CloudError::store(docdb::codes::unavailable,
                                                       QStringLiteral("Trop de requetes en attente.")));
        return;
    }
    m_queuedBytes += request.bytes;
    m_queue.enqueue(std::move(request));
    startNext();
}

bool ClientSession::answersWaitToBeRead() const
{
    return m_socket->unwrittenBytes() > m_context.limits.requestPauseBytes;
}

// The loop handles requests that finish at once: finishing clears m_busy and the next turn takes
// the next request. When dispatch() hands work to a pool, m_busy stays set and the loop ends;
// finishAsync() comes back here later. It is harmless to call at any time, since a busy, slowed or
// paused session starts nothing.
void ClientSession::startNext()
{
    while (!m_busy && !m_slowed && !m_queue.isEmpty()) {
        if (answersWaitToBeRead()) {
            // Resumed once the device has read enough (bytesWritten).
            if (!m_paused) {
                qCDebug(lcBacklog, "Requetes en pause: l'appareil %s a %lld octets non ecrits",
                        qPrintable(m_socket->peerAddress().toString()), m_socket->unwrittenBytes());
                m_paused = true;
                m_socket->notifyWhenDrained(m_context.limits.requestPauseBytes);
            }
            return;
        }
        // Taken out of the queue before it runs: an abort() during dispatch() clears the queue,
        // and this request must outlive that.
        Request request = m_queue.dequeue();
        m_queuedBytes -= request.bytes;
        m_busy = true;
        try {
            dispatch(request);
        } catch (const docdb::CloudError &error) {
            // Whatever is thrown before the work reaches a pool becomes the answer. fail() also
            // clears m_busy, without which the queue would stop for good.
            fail(request, error);
        }
    }
}

void ClientSession::dispatch(Request &request)
{
    qCDebug(lcRequests) << "request" << request.id << request.op << "by" << callerKey();
    // Until bind() clears the flag, even an unlisten is refused; endSession() has ended the
    // listeners already.
    if (m_sessionEnded && !opensSession(request.op))
        throw sessionEnded();
    if (isDocumentOp(request.op)) {
        documentRequest(request);
        return;
    }
    // The other requests are small: decoded here.
    request.arguments = wire::fromFrame(request.frame);
    if (request.op == QLatin1String("hello"))
        hello(request);
    else if (request.op == QLatin1String("listen"))
        listen(request);
    else if (request.op == QLatin1String("unlisten"))
        unlisten(request);
    else if (AccountOperations::handles(request.op))
        accountRequest(request);
    else
        throw invalid(QStringLiteral("Operation inconnue: %1").arg(request.op.left(40)));
}

void ClientSession::finish(const Request &request, const QCborValue &ok)
{
    finishWithFrame(answerFrame(request.id, ok));
}

// For answers whose size depends on the documents. The limit is compared with the whole frame,
// head included, and a frame over it is replaced by an error under the same id.
void ClientSession::finishAnswer(const Request &request, const FrameParts &frame)
{
    // Refused rather than sent: the connection would be cut, and a device that asks again
    // once connected would be cut again, every few seconds, with nothing said.
    const qint64 limit = maxAnswerBytes(m_context.limits);
    if (frame.size() > limit) {
        fail(request, answerTooLarge(limit));
        return;
    }
    finishWithFrame(frame);
}

// Clears m_busy even when nothing could be sent, since the request is over either way. It does not
// start the next one: a request answered at once is still inside the loop of startNext(), and the
// callbacks of the pools call finishAsync() afterwards.
void ClientSession::finishWithFrame(const FrameParts &frame)
{
    if (frame.parts().size() == 1)
        sendFrame(frame.parts().first());
    else if (makeRoomFor(frame.size()))
        m_socket->send(frame.parts());
    m_busy = false;
}

void ClientSession::fail(const Request &request, const docdb::CloudError &error)
{
    qCDebug(lcRequests) << "refused" << request.id << request.op << error.tag() << error.code();
    sendError(request.id, error);
    m_busy = false;
    // Only a refusal for rate slows the connection; other errors let the next request start at
    // once.
    if (error.code() == auth::codes::tooManyRequests)
        slowDown();
}

void ClientSession::slowDown()
{
    if (!m_connected)
        return;
    // With a limit of 3, the first two refusals each bring a pause and the third cuts the
    // connection. The count goes back to zero when admitAccountRequest() lets a request through.
    if (++m_refusalsInARow >= m_context.limits.refusalsBeforeCut) {
        qWarning("Connexion coupee: l'appareil %s a ete refuse %d fois de suite pour son debit",
                 qPrintable(m_socket->peerAddress().toString()), m_refusalsInARow);
        abort();
        return;
    }
    // While this is set startNext() takes nothing, including the call finishAsync() makes right
    // after the refusal. Nothing else is sure to restart the queue, so the timer has to call it.
    m_slowed = true;
    m_socket->holdReading(m_context.limits.refusedPause);
    QTimer::singleShot(m_context.limits.refusedPause, this, [this] {
        m_slowed = false;
        startNext();
    });
}

void ClientSession::finishAsync()
{
    m_busy = false;
    startNext();
}

void ClientSession::hello(const Request &request)
{
    // A refused version leaves m_greeted as it was, so the deadline set in the constructor still
    // applies to a device that never gives the right one.
    if (wire::requireInteger(request.arguments, "version"_L1) != wire::protocolVersion)
        throw docdb::CloudError::store(docdb::codes::failedPrecondition,
                                       QStringLiteral("Version du protocole non prise en charge."));
    m_greeted = true;
    QCborMap ok;
    ok.insert("version"_L1, wire::protocolVersion);
    finish(request, ok);
}

// The work on the other thread gets copies of the request, the caller and the limit, and does not
// touch the session, whose caller may change while it runs. The policy is held by reference and
// has to outlive the work. The second function, which does use the session, receives the outcome.
void ClientSession::documentRequest(const Request &request)
{
    const AccessPolicy &policy = m_context.policy;
    // The answer frame is encoded on the worker: the main thread serves every device.
    m_context.pool.run<FrameParts>(
        this,
        [request, caller = m_caller, &policy, maxBytes = maxAnswerBytes(m_context.limits),
         answers = m_context.answers](DatabaseWorker &worker) -> FrameParts {
            DocumentOperations operations(worker.documents, policy, caller, maxBytes, answers);
            if (request.op == QLatin1String("commit")) {
                QList<std::optional<SentData>> sentData;
                // A commit this decoder does not take falls through to the general decoding below.
                // The one it takes gets the head of the answer, so that commit() returns the whole
                // frame.
                if (std::optional<CommitRequest> plain = decodePlainCommitFrame(request.frame, &sentData)) {
                    QByteArray answer = operations.commit(*plain, sentData, answerHead(request.id));
                    // Given away only after commit() has returned, because that call reads both
                    // the request and its data.
                    worker.documents.laterReleases().keep(std::pair(std::move(*plain), std::move(sentData)));
                    return answer;
                }
            }
            const QCborMap arguments = wire::fromFrame(request.frame);
            if (request.op == QLatin1String("get"))
                return answerFrame(request.id, operations.get(arguments));
            if (request.op == QLatin1String("query"))
                return answerFrame(request.id, operations.query(arguments));
            if (request.op == QLatin1String("aggregate"))
                return answerFrame(request.id, aggregateRequest(worker.documents, policy, caller, arguments));
            // Only a commit that was not plain gets here, since dispatch() sends four operations
            // this way and the other three have returned.
            return answerFrame(request.id, operations.commit(arguments));
        },
        [this, request](WorkOutcome<FrameParts> outcome) {
            // A request of 1,000 bytes answered with 9,000 costs 4,096 + 1,000 + 9,000 = 14,096.
            // One that failed pays for the base and its own bytes. Listens and the reads for held
            // pushes are charged to the same share.
            m_context.pool.charge(m_poolShare, requestBaseCost + request.bytes + (outcome.value ? outcome.value->size() : 0));
            if (outcome.error)
                fail(request, *outcome.error);
            else
                finishAnswer(request, *outcome.value);
            finishAsync();
        },
        DatabaseWorkerPool::Priority::Normal, &m_poolShare);
}

// Picks the pool an account request runs on, after checking that it may run at all. Requests that
// derive a password and those that send mail each have a pool and limits of their own; the others
// go to the common pool unchecked.
DatabaseWorkerPool &ClientSession::admitAccountRequest(const QString &op)
{
    const bool derives = op == QLatin1String("signIn") || op == QLatin1String("createAccount");
    const bool reset = op == QLatin1String("sendPasswordReset");
    const bool check = op == QLatin1String("sendEmailVerification");
    const QString address = m_socket->peerAddress().toString();
    AccountLimits &limits = m_context.accountLimits;
    const auto mailRequestAllowed = [&](DatabaseWorkerPool &pool, RateLimit &perAddress) {
        // A flood of them, spread over many addresses, waits on its own thread, not before reads and commits.
        return pool.load() < 1 + m_context.limits.resetQueue && perAddress.take(address);
    };
    const bool allowed = [&] {
        if (reset)
            return mailRequestAllowed(m_context.resetPool, limits.resets);
        if (check)
            return mailRequestAllowed(m_context.verificationPool, limits.verifications);
        if (!derives)
            return true;
        // With 2 threads and a queue of 8, a request is let in while the load is under 10.
        const int capacity = m_context.limits.passwordThreads + m_context.limits.passwordQueue;
        // Checked from left to right, stopping at the first refusal: load, this connection, the
        // address, then new accounts. Creating an account counts as a sign-in as well.
        return m_context.passwordPool.load() < capacity && m_signIns.take(QString()) && limits.signIns.take(address)
            && (op != QLatin1String("createAccount") || limits.accounts.take(address));
    }();
    // Thrown out of dispatch() into startNext(), which answers through fail() and so slows the
    // connection down.
    if (!allowed)
        throw auth::authError(auth::codes::tooManyRequests);
    m_refusalsInARow = 0;
    if (derives)
        return m_context.passwordPool;
    return reset ? m_context.resetPool : check ? m_context.verificationPool : m_context.pool;
}

void ClientSession::accountRequest(const Request &request)
{
    admitAccountRequest(request.op).run<AccountAnswer>(
        this,
        [request, secret = m_secret, mailInterval = m_context.limits.passwordResetInterval,
         relay = m_context.relay](DatabaseWorker &worker) {
            return AccountOperations(worker.accounts, secret, mailInterval, relay).run(request.op, request.arguments);
        },
        [this, request](WorkOutcome<AccountAnswer> outcome) {
            if (outcome.error) {
                fail(request, *outcome.error);
            } else {
                // Bound before the answer is sent and before the next request starts, so that what
                // the device queued behind a sign-in already runs as the new account. A failed
                // request leaves the session as it was.
                bind(*outcome.value);
                finish(request, outcome.value->ok);
            }
            finishAsync();
        });
}

// Takes over the account and secret an answer brings, or drops them. An answer with neither
// binding leaves both alone, and the two comparisons below then find nothing to do.
void ClientSession::bind(const AccountAnswer &answer)
{
    const QString before = callerKey();
    const QString held = m_secret;
    if (answer.binding == AccountAnswer::Binding::Bind) {
        m_caller = rules::Caller{answer.user.uid, answer.user.email.value_or(QString()), answer.user.emailVerified};
        m_secret = answer.secret;
        m_sessionEnded = false;
    } else if (answer.binding == AccountAnswer::Binding::Unbind) {
        m_caller.reset();
        m_secret.clear();
        m_sessionEnded = false;
    }
    if (m_secret != held) {
        // This session leaves the old secret before the loop below asks who holds it; otherwise it
        // would find itself there and end the session it has just opened.
        m_context.sessions.release(held, this);
        m_context.sessions.hold(m_secret, this);
        // The session held before was ended by the server (signed out, or replaced): so it is
        // on the other connections that carry it, at once.
        if (!held.isEmpty()) {
            for (ClientSession *other : m_context.sessions.holders(held))
                other->endSession();
        }
    }
    // Listeners opened for another account are judged again for this one.
    if (callerKey() != before)
        m_context.fanout.recheck(m_context.listeners.listenersOfSession(this));
}

void ClientSession::listen(const Request &request)
{
    const qint64 listenId = wire::requireInteger(request.arguments, "listen"_L1);
    // The registry uses unsigned ids. Refusing negatives makes the conversion below exact, so the
    // id sent back in pushes is the one the device chose.
    if (listenId < 0)
        throw invalid(QStringLiteral("Identifiant d'ecoute invalide."));
    const ListenTarget target = DocumentOperations::decodeTarget(request.arguments);
    std::optional<qint64> since;
    if (request.arguments.contains("since"_L1)) {
        since = wire::requireInteger(request.arguments, "since"_L1);
        // A position in the change log: never below 0 (nothing seen yet).
        if (*since < 0)
            throw invalid(QStringLiteral("Position \"since\" invalide."));
    }

    const quint64 id = quint64(listenId);
    // Started after the connection went (queued behind work that ended since): the registry
    // has already forgotten this session, and a listener added now would outlive it.
    if (!m_connected)
        throw docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("Connexion fermee."));
    // An id already open may be used again even at the limit, since it replaces its own entry and
    // adds none.
    if (!m_listens.contains(id) && m_listens.size() >= m_context.limits.maxListenersPerConnection)
        throw docdb::CloudError::store(docdb::codes::unavailable,
                                       QStringLiteral("Trop d'ecoutes ouvertes sur cette connexion (%1 au plus).")
                                           .arg(m_context.limits.maxListenersPerConnection));
    // Registered before the read: a change committed meanwhile waits for the answer.
    m_context.listeners.add(this, id, target);
    // Replaces the state of an earlier listen under this id, along with the changes it was holding
    // or keeping back.
    m_listens.insert(id, ListenState{});
    const AccessPolicy &policy = m_context.policy;
    m_context.pool.run<ListenAnswer>(
        this,
        [target, since, caller = m_caller, &policy, maxBytes = maxAnswerBytes(m_context.limits)](DatabaseWorker &worker) {
            return DocumentOperations(worker.documents, policy, caller, maxBytes).listen(target, since);
        },
        [this, request, id](WorkOutcome<ListenAnswer> outcome) {
            m_context.pool.charge(m_poolShare, requestBaseCost + (outcome.value ? outcome.value->answer.size() : 0));
            const auto state = m_listens.find(id);
            if (state == m_listens.end()) {
                // Forgotten meanwhile: nothing to answer but a refusal.
                fail(request, permissionDenied());
            } else if (state->endedBeforeAnswer) {
                // Copied first, because erasing the entry destroys the error it holds.
                const docdb::CloudError error = *state->endedBeforeAnswer;
                m_listens.erase(state);
                fail(request, error);
            } else if (outcome.error || outcome.value->answer.size() > maxAnswerBytes(m_context.limits)) {
                // The device is told that the listen failed, so its listener must stop receiving
                // changes too.
                m_context.listeners.remove(this, id);
                m_listens.erase(state);
                fail(request, outcome.error ? *outcome.error : answerTooLarge(maxAnswerBytes(m_context.limits)));
            } else {
                state->answered = true;
                // Set before the waiting changes are pushed, because pushChanges() drops those the
                // answer already covers. With an answer at sequence 40 and changes 39, 40 and 41
                // waiting, only 41 is sent. The answer itself goes first, so the device knows the
                // listener before documents arrive for it.
                state->sequence = outcome.value->sequence;
                const QList<PushedChange> waiting = std::exchange(state->waiting, {});
                finishWithFrame(answerFrame(request.id, std::move(outcome.value->answer)));
                pushChanges(id, waiting);
            }
            finishAsync();
        },
        DatabaseWorkerPool::Priority::Normal, &m_poolShare);
}

void ClientSession::unlisten(const Request &request)
{
    const qint64 listenId = wire::requireInteger(request.arguments, "listen"_L1);
    // An id that is not open gets the same answer as one that is. Pushes still held for the
    // listener go with its state.
    m_context.listeners.remove(this, quint64(listenId));
    m_listens.remove(quint64(listenId));
    finish(request, QCborValue(nullptr));
}

// Decides what becomes of changes for one listener: kept until its first answer, dropped when that
// answer covered them, held while the device is behind, or sent. A listener already gone or about
// to be refused gets nothing.
void ClientSession::pushChanges(quint64 listenId, const QList<PushedChange> &changes)
{
    const auto state = m_listens.find(listenId);
    if (state == m_listens.end() || state->endedBeforeAnswer || changes.isEmpty())
        return;
    if (!state->answered) {
        state->waiting.append(changes);
        return;
    }
    QList<PushedChange> newer;
    for (const PushedChange &change : changes) {
        if (change.sequence > state->sequence)
            newer.append(change);
    }
    if (newer.isEmpty())
        return;
    // Small documents still go out while the device is behind; a single large one holds back the
    // whole batch. An unread change has no document to send yet, so it is held whatever the
    // backlog.
    const auto large = [](const PushedChange &change) { return change.document.size() >= largePushBytes; };
    const auto unread = [](const PushedChange &change) { return change.unread; };
    // Behind those already held, in order.
    if (!state->held.isEmpty() || std::any_of(newer.cbegin(), newer.cend(), unread)
        || (answersWaitToBeRead() && std::any_of(newer.cbegin(), newer.cend(), large)))
        holdPushes(*state, newer);
    else
        sendPush(listenId, newer);
}

// While this is true a further change would be held too, so its document need not be encoded now:
// readHeldDocuments() can fetch it when the pushes go.
bool ClientSession::holdsPushesFor(quint64 listenId) const
{
    const auto state = m_listens.constFind(listenId);
    return state != m_listens.cend() && state->answered && !state->endedBeforeAnswer && !state->held.isEmpty();
}

void ClientSession::holdPushes(ListenState &state, const QList<PushedChange> &changes)
{
    for (const PushedChange &change : changes) {
        // Only the latest change of each document is kept, moved to the end, so the list grows
        // with the documents changed and not with the number of changes. With a at 5 and b at 6
        // held, a change of a at 7 leaves b at 6, then a at 7. The order by sequence holds, and
        // sendPush() relies on it for "seq".
        state.held.removeIf([&](const PushedChange &held) { return held.path == change.path; });
        state.held.append(change);
    }
    if (!m_pushesHeld)
        waitForReadToPush();
}

void ClientSession::waitForReadToPush()
{
    m_pushesHeld = true;
    qCDebug(lcBacklog, "Envois differes: l'appareil %s a %lld octets non ecrits", qPrintable(m_socket->peerAddress().toString()),
            m_socket->unwrittenBytes());
    // The same threshold as for paused requests, so that one drained signal can serve both.
    m_socket->notifyWhenDrained(m_context.limits.requestPauseBytes);
}

void ClientSession::sendHeldPushes()
{
    // readHeldDocuments() is tested last because it starts work. When it returns true a read is
    // under way, and its callback calls this method again.
    if (!m_pushesHeld || !m_connected || m_readingHeld || readHeldDocuments())
        return;
    // Cleared before the loop, which may set it again through waitForReadToPush().
    m_pushesHeld = false;
    for (auto it = m_listens.begin(); it != m_listens.end(); ++it) {
        if (it->held.isEmpty())
            continue;
        // Behind again: the others wait for the next read.
        if (answersWaitToBeRead()) {
            waitForReadToPush();
            return;
        }
        // The list is emptied as it is sent, so that later changes for this listener can go
        // straight out again.
        sendPush(it.key(), std::exchange(it->held, {}));
    }
}

namespace {

// What the worker brings back, by path: the encoded documents with their revisions, and the paths
// this caller may no longer read.
struct HeldDocuments {
    QHash<QString, AnswerCache::Entry> read;
    QSet<QString> refused;
};

} // namespace

// Returns whether a read was started; false means that every held change has its document. A path
// held by several listeners is asked for once.
bool ClientSession::readHeldDocuments()
{
    QStringList paths;
    for (const ListenState &state : std::as_const(m_listens)) {
        for (const PushedChange &change : state.held) {
            if (change.unread && !paths.contains(change.path))
                paths.append(change.path);
        }
    }
    if (paths.isEmpty())
        return false;
    // Allows one read at a time. Changes held while it runs are picked up by the sendHeldPushes()
    // at its end.
    m_readingHeld = true;
    const AccessPolicy &policy = m_context.policy;
    m_context.pool.run<HeldDocuments>(
        this,
        [paths, caller = m_caller, &policy, maxBytes = maxAnswerBytes(m_context.limits),
         answers = m_context.answers](DatabaseWorker &worker) {
            // Each document once, whatever number of listeners hold it; another connection
            // holding it too finds it encoded at that revision.
            HeldDocuments held;
            DocumentOperations operations(worker.documents, policy, caller, maxBytes, answers);
            for (const QString &path : paths) {
                try {
                    held.read.insert(path, operations.encodedDocument(path));
                } catch (const docdb::CloudError &error) {
                    // A refusal concerns one document and is noted for its listeners. Any other
                    // error fails the whole read, which is then tried again.
                    if (error.code() != docdb::codes::permissionDenied)
                        throw;
                    held.refused.insert(path);
                }
            }
            return held;
        },
        [this](WorkOutcome<HeldDocuments> outcome) {
            m_readingHeld = false;
            if (outcome.error) {
                qWarning("Lecture des documents d'envois differes impossible: %s",
                         qPrintable(docdb::frenchErrorText(*outcome.error)));
                // m_pushesHeld is still set and the lists are untouched, so the retry starts again
                // from everything held by then.
                QTimer::singleShot(1000, this, &ClientSession::sendHeldPushes);
                return;
            }
            qint64 bytes = requestBaseCost;
            QList<quint64> refused;
            for (auto it = m_listens.begin(); it != m_listens.end(); ++it) {
                for (PushedChange &change : it->held) {
                    const auto read = outcome.value->read.constFind(change.path);
                    // Changed again while it was read: read once more.
                    if (!change.unread || read == outcome.value->read.cend() || read->revision < change.revision)
                        continue;
                    change.document = read->bytes;
                    change.unread = false;
                    // Counted for each listener that gets the document, although it was read only
                    // once.
                    bytes += read->bytes.size();
                }
                if (std::any_of(it->held.cbegin(), it->held.cend(),
                                [&](const PushedChange &change) { return outcome.value->refused.contains(change.path); }))
                    refused.append(it.key());
            }
            m_context.pool.charge(m_poolShare, bytes);
            // The ids are collected first because endListen() erases entries of m_listens, which
            // must not happen during the loop above.
            for (quint64 id : std::as_const(refused))
                endListen(id, permissionDenied());
            sendHeldPushes();
        },
        DatabaseWorkerPool::Priority::Normal, &m_poolShare);
    return true;
}

void ClientSession::endSession()
{
    // Told once, ahead of the listeners' errors: the device signs the account out at once.
    // Older devices pass over a push they do not know.
    if (!m_secret.isEmpty())
        send(QCborMap{{"push"_L1, QStringLiteral("sessionEnded")}});
    // Needs the secret, so it comes before the secret is cleared.
    m_context.sessions.release(m_secret, this);
    m_caller.reset();
    m_secret.clear();
    m_sessionEnded = true;
    // A copy of the keys, since endListen() removes entries while the loop runs.
    const QList<quint64> listening = m_listens.keys();
    for (quint64 id : listening)
        endListen(id, sessionEnded());
}

void ClientSession::endListen(quint64 listenId, const docdb::CloudError &error)
{
    m_context.listeners.remove(this, listenId);
    const auto state = m_listens.find(listenId);
    // When a listen is ended twice before its answer, the first error is the one reported.
    if (state == m_listens.end() || state->endedBeforeAnswer)
        return;
    if (!state->answered) {
        // Access judged again while the listen's first read runs: the device hears it once, in
        // the answer to its listen, rather than as a push for a listener it does not have yet.
        state->endedBeforeAnswer = error;
        state->waiting.clear();
        return;
    }
    // Pushes still held disappear with the state, so no document follows the error for this
    // listener.
    m_listens.erase(state);
    QCborMap frame;
    frame.insert("push"_L1, QStringLiteral("listenError"));
    frame.insert("listen"_L1, qint64(listenId));
    frame.insert("error"_L1, wire::encodeError(error));
    send(frame);
}

void ClientSession::sendPush(quint64 listenId, const QList<PushedChange> &changes)
{
    // {"push": "docs", "listen", "seq", "docs": [Doc]} around the documents as encoded once:
    // the bytes a QCborMap of the same entries gives, written straight (thousands of
    // listeners per change). The documents are not copied into the frame: the socket writes
    // them from the bytes every listener shares.
    static const QByteArray head = [] {
        QByteArray bytes;
        appendCborHead(bytes, CborMajor::Map, 4);
        wire::appendText(bytes, u"push");
        wire::appendText(bytes, u"docs");
        wire::appendText(bytes, u"listen");
        return bytes;
    }();
    QByteArray start = head;
    appendInteger(start, qint64(listenId));
    wire::appendText(start, u"seq");
    // The device gets the sequence of the newest change in the push. The list must not be empty,
    // and both callers make sure of that.
    appendInteger(start, changes.last().sequence);
    wire::appendText(start, u"docs");
    // The array announces its length here, so each change must add exactly one encoded document.
    // This is why an unread change may not reach this method.
    appendCborHead(start, CborMajor::Array, quint64(changes.size()));
    qint64 bytes = start.size();
    QByteArrayList parts{start};
    for (const PushedChange &change : changes) {
        parts.append(change.document);
        bytes += change.document.size();
    }
    // Room is asked for the whole frame before any part is written: it goes out entire or not at
    // all.
    if (makeRoomFor(bytes))
        m_socket->send(parts);
}

void ClientSession::send(const QCborMap &frame)
{
    sendFrame(wire::toFrame(frame));
}

void ClientSession::sendFrame(const QByteArray &frame)
{
    if (makeRoomFor(frame.size()))
        m_socket->send(frame);
}

// Every frame passes here before it reaches the socket. False means the connection is closed,
// perhaps by this very call, and the frame is to be dropped. With a cut at 8 MiB, 7 MiB unwritten
// and a frame of 2 MiB, the 9 MiB would be over and the connection is cut.
bool ClientSession::makeRoomFor(qint64 bytes)
{
    if (!m_connected)
        return false;
    const qint64 unwritten = m_socket->unwrittenBytes();
    if (unwritten + bytes > m_context.limits.maxUnwrittenBytes) {
        qWarning("Connexion coupee: l'appareil %s ne lit plus ce qui lui est envoye (%lld octets en attente)",
                 qPrintable(m_socket->peerAddress().toString()), unwritten);
        abort();
        return false;
    }
    // The second limit covers the connections together, with the answers kept in the cache.
    // Relaxed order is enough, as the count is only compared and guards no other data.
    if (m_context.unwritten.load(std::memory_order_relaxed) + keptAnswerBytes() + bytes
        > m_context.limits.maxTotalUnwrittenBytes) {
        cutFurthestBehind(bytes);
        // This session may itself have been among those furthest behind.
        if (!m_connected)
            return false;
    }
    return true;
}

void ClientSession::cutFurthestBehind(qint64 needed)
{
    // The connections already cut give their bytes back as their sockets go.
    qint64 total = m_context.unwritten.load(std::memory_order_relaxed) + keptAnswerBytes();
    QList<ClientSession *> open;
    // The sessions under the same parent are the candidates; one without a parent can only cut
    // itself.
    const QObjectList siblings = parent() ? parent()->children() : QObjectList{this};
    for (QObject *sibling : siblings) {
        if (auto *session = qobject_cast<ClientSession *>(sibling)) {
            if (session->m_connected)
                open.append(session);
            else
                total -= session->unwrittenBytes();
        }
    }
    std::sort(open.begin(), open.end(),
              [](const ClientSession *a, const ClientSession *b) { return a->unwrittenBytes() > b->unwrittenBytes(); });
    for (ClientSession *session : std::as_const(open)) {
        const qint64 behind = session->unwrittenBytes();
        // With a limit of 100 MB, 5 needed, 120 in all and sessions behind by 30, 20 and 10,
        // cutting the first leaves 90, and 95 fits. The list is sorted, so a session with nothing
        // unwritten means that the rest have nothing to give back either.
        if (total + needed <= m_context.limits.maxTotalUnwrittenBytes || behind == 0)
            return;
        qWarning("Connexion coupee: l'appareil %s est le plus en retard (%lld octets en attente) et les connexions "
                 "attendent ensemble %lld octets",
                 qPrintable(session->m_socket->peerAddress().toString()), behind, total);
        total -= behind;
        session->abort();
    }
}

qint64 ClientSession::keptAnswerBytes() const
{
    return m_context.answers ? m_context.answers->usedBytes() : 0;
}

qint64 ClientSession::unwrittenBytes() const
{
    return m_socket->unwrittenBytes();
}

bool ClientSession::isOpen() const
{
    // Stays true after close() or abort() until the socket reports the disconnection, whereas
    // m_connected falls at once.
    return m_open;
}

void ClientSession::close(const QString &reason)
{
    if (!m_connected)
        return;
    // Set before the socket is told, so nothing more is read or sent. The answer of a request
    // still running is dropped by makeRoomFor().
    m_connected = false;
    m_socket->close(reason);
}

void ClientSession::abort()
{
    // Cleared first, so that anything the socket signals during its abort finds the session
    // closed. Work already on a pool is not stopped; its answer is dropped.
    m_connected = false;
    // Its waiting requests go with it: none of their answers could reach it.
    m_queue.clear();
    m_queuedBytes = 0;
    m_socket->abort();
}

void ClientSession::sendError(std::optional<quint64> id, const docdb::CloudError &error)
{
    QCborMap frame;
    if (id)
        frame.insert("id"_L1, qint64(*id));
    frame.insert("error"_L1, wire::encodeError(error));
    send(frame);
}

} // namespace server::net
