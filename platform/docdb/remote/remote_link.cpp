#include "remote_link.h"

#include "link_frames.h"
#include "platform/docdb/cloud_error.h"
#include "platform/docdb/wire/frame_head.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QMutex>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <atomic>
#include <coroutine>
#include <functional>

namespace docdb::remote {

namespace {

Q_LOGGING_CATEGORY(lcLink, "orvanel.docdb.remote.link")

constexpr int firstBackoffMs = 100;
constexpr int maxBackoffMs = 5000;

CloudError unreachable(const QString &why)
{
    return CloudError::store(codes::unavailable, QStringLiteral("The document server cannot be reached: %1").arg(why));
}

// The answer to one request, carried back to the caller's thread.
struct Outcome {
    QCborValue value;
    std::optional<CloudError> error;
    QByteArray frame = {}; // the whole answer, for a caller that reads it itself
};

using Reply = std::function<void(Outcome)>;

// One caller waiting for its answer. The answer is written on the link's thread; the
// caller resumes from its own thread's event loop, never inside the socket's handlers,
// where a caller that calls the link again or drops it would pull the connection from
// under them.
struct AnswerState {
    QMutex lock;
    Outcome outcome;
    QObject *resumer = nullptr; // on the caller's thread; null once the caller is gone
    std::coroutine_handle<> caller;
};

// Where one answer goes. Dropped unanswered (the request never reached the connection),
// it reports "unavailable", so that no caller waits for ever.
class ReplySlot {
public:
    explicit ReplySlot(std::shared_ptr<AnswerState> state) : m_state(std::move(state)) {}
    ~ReplySlot()
    {
        if (!m_sent)
            send(Outcome{{}, unreachable(QStringLiteral("the link was closed."))});
    }
    ReplySlot(const ReplySlot &) = delete;
    ReplySlot &operator=(const ReplySlot &) = delete;

    void send(Outcome outcome)
    {
        if (std::exchange(m_sent, true))
            return;
        QMutexLocker locker(&m_state->lock);
        m_state->outcome = std::move(outcome);
        if (m_state->resumer)
            QMetaObject::invokeMethod(
                m_state->resumer, [caller = m_state->caller] { caller.resume(); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<AnswerState> m_state;
    bool m_sent = false;
};

// Suspends the caller, hands its request over with where the answer goes, and resumes it
// with the outcome. Await it as a named local.
class AnswerWait {
public:
    using Issue = std::function<void(Reply)>;

    explicit AnswerWait(Issue issue) : m_issue(std::move(issue)) {}
    ~AnswerWait()
    {
        QMutexLocker locker(&m_state->lock);
        m_state->resumer = nullptr;
    }
    AnswerWait(const AnswerWait &) = delete;
    AnswerWait &operator=(const AnswerWait &) = delete;

    auto operator co_await()
    {
        // g++ 12 copies an awaitable co_awaited by name: this one only points at the wait.
        struct Awaiter {
            AnswerWait *wait;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> caller) { wait->suspend(caller); }
            Outcome await_resume() { return wait->take(); }
        };
        return Awaiter{this};
    }

private:
    void suspend(std::coroutine_handle<> caller)
    {
        {
            QMutexLocker locker(&m_state->lock);
            m_state->resumer = &m_resumer;
            m_state->caller = caller;
        }
        // Suspended already: an answer given at once still resumes the caller later.
        auto slot = std::make_shared<ReplySlot>(m_state);
        m_issue([slot](Outcome outcome) { slot->send(std::move(outcome)); });
    }
    Outcome take()
    {
        QMutexLocker locker(&m_state->lock);
        return std::move(m_state->outcome);
    }

    Issue m_issue;
    std::shared_ptr<AnswerState> m_state = std::make_shared<AnswerState>();
    QObject m_resumer; // made on the caller's thread
};

QByteArray normalisedFingerprint(QByteArray hex)
{
    hex = hex.trimmed().toLower();
    hex.replace(':', QByteArray());
    return hex;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void checkUrl(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (scheme == QStringLiteral("wss") && !url.host().isEmpty())
        return;
    if (scheme == QStringLiteral("ws") && isLoopbackHost(url.host()))
        return;
    throw CloudError::store(codes::invalidArgument,
                            QStringLiteral("The document server's address must be wss://host:port (ws:// only on this "
                                           "machine's loopback address): %1")
                                .arg(url.toString(QUrl::RemoveUserInfo)));
}

} // namespace

// Lives on the thread that made the link and owns the socket there; everything in it runs on
// that thread.
class LinkConnection final : public QObject {
public:
    LinkConnection(RemoteLink *owner, LinkOptions options, std::atomic<bool> &connectedFlag, QMutex &secretLock,
                   QString &secret)
        : m_owner(owner), m_options(std::move(options)), m_connectedFlag(connectedFlag), m_secretLock(secretLock),
          m_secret(secret)
    {
        m_options.pinnedCertificateSha256 = normalisedFingerprint(m_options.pinnedCertificateSha256);
        m_reconnect.setSingleShot(true);
        connect(&m_reconnect, &QTimer::timeout, this, &LinkConnection::open);
        m_watchdog.setInterval(std::clamp<int>(int(m_options.responseTimeout.count() / 10), 20, 500));
        connect(&m_watchdog, &QTimer::timeout, this, &LinkConnection::checkSilence);
    }
    ~LinkConnection() override { drop(QStringLiteral("the link was closed."), false); }

    void open()
    {
        m_state = State::Opening;
        m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        QWebSocket *socket = m_socket;
        connect(socket, &QWebSocket::connected, this, [this, socket] {
            if (socket == m_socket)
                greet();
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            if (socket == m_socket)
                drop(QStringLiteral("the connection was closed."), true);
        });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray &bytes) {
            if (socket == m_socket)
                receive(bytes);
        });
        connect(socket, &QWebSocket::sslErrors, this, [this, socket](const QList<QSslError> &errors) {
            if (socket == m_socket)
                judgeSslErrors(errors);
        });
        m_openedAt.start();
        m_watchdog.start();
        socket->open(m_options.url);
    }

    void request(const QString &op, const QByteArray &arguments, Reply reply, bool wantsFrame)
    {
        switch (m_state) {
        case State::Ready: send(op, arguments, std::move(reply), wantsFrame); break;
        case State::Opening:
        case State::Greeting: m_waiting.append(Waiting{op, arguments, std::move(reply), wantsFrame}); break;
        case State::Idle: reply(Outcome{{}, unreachable(QStringLiteral("the device is offline."))}); break;
        }
    }

    void shutDown()
    {
        m_closing = true;
        m_reconnect.stop();
        m_watchdog.stop();
        drop(QStringLiteral("the link was closed."), false);
    }

private:
    enum class State { Idle, Opening, Greeting, Ready };
    struct InFlight {
        Reply reply;
        qint64 sentAtMs = 0;
        bool wantsFrame = false;
    };
    struct Waiting {
        QString op;
        QByteArray arguments;
        Reply reply;
        bool wantsFrame = false;
    };

    void send(const QString &op, const QByteArray &arguments, Reply reply, bool wantsFrame = false)
    {
        const quint64 id = m_nextId++;
        const QByteArray frame = frames::request(id, op, arguments);
        if (frame.isEmpty()) {
            reply(Outcome{{}, CloudError::store(codes::internal, QStringLiteral("A request was not a CBOR map."))});
            return;
        }
        // Dropped by a failed write earlier in the same pass (a ready link sends its waiting
        // requests one after another).
        QWebSocket *socket = m_socket;
        if (!socket) {
            reply(Outcome{{}, unreachable(QStringLiteral("the connection was closed."))});
            return;
        }
        m_inFlight.insert(id, InFlight{std::move(reply), m_clock.elapsed(), wantsFrame});
        socket->sendBinaryMessage(frame);
        // A write that fails drops the connection on the spot.
        if (socket != m_socket)
            return;
        // Written now rather than on the next pass of the event loop: the caller waits.
        socket->flush();
        if (socket == m_socket && !m_watchdog.isActive())
            m_watchdog.start();
    }

    // Listeners hear the link from the event loop, never inside the socket's handlers nor
    // inside a caller's request: one that calls the link again or drops it finds it steady.
    void announce(std::function<void(RemoteLink &)> signal)
    {
        if (m_closing)
            return;
        RemoteLink *owner = m_owner;
        QMetaObject::invokeMethod(
            owner, [owner, signal = std::move(signal)] { signal(*owner); }, Qt::QueuedConnection);
    }

    void greet()
    {
        if (!m_options.pinnedCertificateSha256.isEmpty() && !peerIsPinned()) {
            qCWarning(lcLink, "The server's certificate is not the pinned one: connection refused.");
            drop(QStringLiteral("the server's certificate is not the expected one."), true);
            return;
        }
        m_state = State::Greeting;
        send(QStringLiteral("hello"), frames::encodedArguments({{QStringLiteral("version"), frames::protocolVersion}}),
             [this](Outcome outcome) {
                 if (outcome.error) {
                     if (m_state != State::Greeting)
                         return; // the connection broke: the next one greets again
                     if (outcome.error->code() != codes::unavailable)
                         qCWarning(lcLink, "The server refused the greeting: %s", qPrintable(outcome.error->toText()));
                     drop(QStringLiteral("the server refused the greeting."), true);
                     return;
                 }
                 resumeSession();
             });
    }

    void resumeSession()
    {
        QString secret;
        {
            QMutexLocker lock(&m_secretLock);
            secret = m_secret;
        }
        if (secret.isEmpty()) {
            becomeReady();
            return;
        }
        send(QStringLiteral("resume"), frames::encodedArguments({{QStringLiteral("secret"), secret}}),
             [this, secret](Outcome outcome) {
            if (outcome.error && outcome.error->code() == codes::unavailable && m_state != State::Greeting)
                return; // the connection broke: the next one tries again
            if (outcome.error) {
                {
                    QMutexLocker lock(&m_secretLock);
                    if (m_secret == secret)
                        m_secret.clear();
                }
                announce([](RemoteLink &link) { emit link.sessionRefused(); });
            }
            becomeReady();
        });
    }

    void becomeReady()
    {
        m_state = State::Ready;
        m_backoffMs = 0;
        m_connectedFlag = true;
        const QList<Waiting> waiting = std::exchange(m_waiting, {});
        for (const auto &w : waiting)
            send(w.op, w.arguments, w.reply, w.wantsFrame);
        announce([](RemoteLink &link) { emit link.connected(); });
    }

    void receive(const QByteArray &bytes)
    {
        // A plain answer for a caller that reads the frame itself goes as it came: a commit's
        // answer holds a whole order session the caller mostly need not read.
        const wire::FrameHead head = wire::readFrameHead(bytes, wire::FrameReach::whole);
        if (head.regular && head.id && head.hasOk && !head.hasOther) {
            const auto found = m_inFlight.find(*head.id);
            if (found != m_inFlight.end() && found->wantsFrame) {
                Reply reply = std::move(found->reply);
                m_inFlight.erase(found);
                reply(Outcome{{}, std::nullopt, bytes});
                return;
            }
        }
        QCborMap frame;
        if (!frames::parse(bytes, frame)) {
            qCWarning(lcLink, "A frame from the server is not a CBOR map: dropped.");
            return;
        }
        if (frame.contains(QStringLiteral("push"))) {
            if (frame.value(QStringLiteral("push")).toString() == QLatin1String("sessionEnded")) {
                // Ended by the server (a password reset, a sign-out elsewhere): the account is
                // signed out here too, at once rather than at the next connection.
                {
                    QMutexLocker lock(&m_secretLock);
                    m_secret.clear();
                }
                announce([](RemoteLink &link) { emit link.sessionRefused(); });
                return;
            }
            announce([frame](RemoteLink &link) { emit link.pushed(frame); });
            return;
        }
        const QCborValue id = frame.value(QStringLiteral("id"));
        const auto found = m_inFlight.find(quint64(id.toInteger(-1)));
        if (!id.isInteger() || found == m_inFlight.end())
            return;
        Reply reply = std::move(found->reply);
        m_inFlight.erase(found);
        if (frame.contains(QStringLiteral("error")))
            reply(Outcome{{}, frames::error(frame.value(QStringLiteral("error")))});
        else
            reply(Outcome{frame.value(QStringLiteral("ok")), std::nullopt});
    }

    // A network that drops packets without a word shows only as answers that never come.
    void checkSilence()
    {
        const qint64 limit = m_options.responseTimeout.count();
        if ((m_state == State::Opening || m_state == State::Greeting) && m_openedAt.elapsed() > limit) {
            drop(QStringLiteral("the server did not answer in time."), true);
            return;
        }
        const qint64 now = m_clock.elapsed();
        const bool late = std::any_of(m_inFlight.cbegin(), m_inFlight.cend(),
                                      [&](const InFlight &sent) { return now - sent.sentAtMs > limit; });
        if (late) {
            drop(QStringLiteral("the server did not answer in time."), true);
            return;
        }
        if (m_state == State::Ready && m_inFlight.isEmpty())
            m_watchdog.stop();
    }

    void judgeSslErrors(const QList<QSslError> &errors)
    {
        if (m_options.pinnedCertificateSha256.isEmpty())
            return; // normal verification: the handshake fails
        const bool onlyTrustErrors = std::all_of(errors.cbegin(), errors.cend(), [](const QSslError &e) {
            return e.error() == QSslError::SelfSignedCertificate || e.error() == QSslError::SelfSignedCertificateInChain
                || e.error() == QSslError::HostNameMismatch;
        });
        if (onlyTrustErrors && peerIsPinned())
            m_socket->ignoreSslErrors(errors);
    }

    bool peerIsPinned() const
    {
        const QSslCertificate peer = m_socket->sslConfiguration().peerCertificate();
        if (peer.isNull())
            return false;
        return QCryptographicHash::hash(peer.toDer(), QCryptographicHash::Sha256).toHex() == m_options.pinnedCertificateSha256;
    }

    // Ends the connection: every request waiting for it fails with "unavailable".
    void drop(const QString &why, bool reconnect)
    {
        const bool wasReady = m_state == State::Ready;
        m_state = State::Idle;
        m_connectedFlag = false;
        if (QWebSocket *socket = std::exchange(m_socket, nullptr)) {
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
        auto inFlight = std::exchange(m_inFlight, {});
        const QList<Waiting> waiting = std::exchange(m_waiting, {});
        for (auto &sent : inFlight)
            sent.reply(Outcome{{}, unreachable(why)});
        for (const auto &w : waiting)
            w.reply(Outcome{{}, unreachable(why)});
        if (wasReady)
            announce([](RemoteLink &link) { emit link.disconnected(); });
        if (reconnect && m_state == State::Idle && !m_reconnect.isActive()) {
            m_watchdog.stop();
            m_backoffMs = m_backoffMs == 0 ? firstBackoffMs : std::min(m_backoffMs * 2, maxBackoffMs);
            m_reconnect.start(m_backoffMs);
        }
    }

    RemoteLink *m_owner;
    LinkOptions m_options;
    std::atomic<bool> &m_connectedFlag;
    QMutex &m_secretLock;
    QString &m_secret;
    QWebSocket *m_socket = nullptr;
    State m_state = State::Idle;
    quint64 m_nextId = 1;
    QHash<quint64, InFlight> m_inFlight;
    QList<Waiting> m_waiting;
    QTimer m_reconnect{this}; // children: they move to the link thread with it
    QTimer m_watchdog{this};
    QElapsedTimer m_openedAt;
    QElapsedTimer m_clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    int m_backoffMs = 0;
    bool m_closing = false;
};

namespace {

// On the link's own thread a request goes out at once; from another, it is carried over.
void issue(LinkConnection *connection, const QString &op, const QByteArray &arguments, Reply reply, bool wantsFrame)
{
    if (connection->thread() == QThread::currentThread()) {
        connection->request(op, arguments, std::move(reply), wantsFrame);
        return;
    }
    QMetaObject::invokeMethod(
        connection,
        [connection, op, arguments, reply = std::move(reply), wantsFrame]() mutable {
            connection->request(op, arguments, std::move(reply), wantsFrame);
        },
        Qt::QueuedConnection);
}

} // namespace

class RemoteLink::Impl {
public:
    std::atomic<bool> connected{false};
    QMutex secretLock;
    QString secret;
    LinkConnection *connection = nullptr;
};

RemoteLink::RemoteLink(LinkOptions options, QObject *parent) : QObject(parent), m_impl(std::make_unique<Impl>())
{
    checkUrl(options.url);
    m_impl->connection = new LinkConnection(this, std::move(options), m_impl->connected, m_impl->secretLock, m_impl->secret);
    // At once: a call made right after waits for this connection rather than finding none.
    m_impl->connection->open();
}

RemoteLink::~RemoteLink()
{
    LinkConnection *connection = m_impl->connection;
    const auto close = [connection] {
        connection->shutDown();
        delete connection;
    };
    if (connection->thread() == QThread::currentThread())
        close();
    else // the socket is only touched on its own thread
        QMetaObject::invokeMethod(connection, close, Qt::BlockingQueuedConnection);
}

QCoro::Task<QCborValue> RemoteLink::call(QString op, QCborMap arguments)
{
    return callEncoded(std::move(op), frames::encodedArguments(arguments));
}

QCoro::Task<QCborValue> RemoteLink::callEncoded(QString op, QByteArray arguments)
{
    auto sending = send(std::move(op), std::move(arguments), false);
    const QCborValue value = std::get<QCborValue>(co_await sending);
    co_return value;
}

QCoro::Task<QByteArray> RemoteLink::callForFrame(QString op, QByteArray arguments)
{
    auto sending = send(std::move(op), std::move(arguments), true);
    const auto answer = co_await sending;
    if (const auto *frame = std::get_if<QByteArray>(&answer))
        co_return *frame;
    // Read whole by the link after all (an unusual frame): given back in the same form.
    co_return frames::answerFrame(std::get<QCborValue>(answer));
}

void RemoteLink::tell(QString op, QCborMap arguments)
{
    issue(m_impl->connection, op, frames::encodedArguments(arguments), [](Outcome) {}, false);
}

QCoro::Task<std::variant<QCborValue, QByteArray>> RemoteLink::send(QString op, QByteArray arguments, bool wantsFrame)
{
    LinkConnection *connection = m_impl->connection;
    // A named awaiter: g++ 12 miscompiles co_await on a temporary.
    AnswerWait answer(
        [connection, op, arguments, wantsFrame](Reply reply) { issue(connection, op, arguments, std::move(reply), wantsFrame); });
    const Outcome outcome = co_await answer;
    if (outcome.error)
        throw *outcome.error;
    if (wantsFrame && !outcome.frame.isEmpty())
        co_return outcome.frame;
    co_return outcome.value;
}

void RemoteLink::setSessionSecret(QString secret)
{
    {
        QMutexLocker lock(&m_impl->secretLock);
        if (m_impl->secret == secret)
            return;
        m_impl->secret = std::move(secret);
    }
    emit accountChanged();
}

bool RemoteLink::isConnected() const
{
    return m_impl->connected;
}

} // namespace docdb::remote
