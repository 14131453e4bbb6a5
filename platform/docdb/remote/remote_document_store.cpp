#include "remote_document_store.h"

#include "commit_answer.h"
#include "link_frames.h"
#include "platform/docdb/document_path.h"
#include "platform/docdb/worker_call.h"
#include "platform/docdb/wire/documents_answer.h"
#include "platform/docdb/wire/wire_codec.h"
#include "platform/docdb/write_applier.h"
#include "remote_engine.h"
#include "remote_link.h"

#include <QCborArray>
#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QLoggingCategory>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace docdb::remote {

namespace {

Q_LOGGING_CATEGORY(lcRemote, "orvanel.docdb.remote")

// Connections a transaction waits for after its commit's answer was lost.
constexpr int lostAnswerReconnects = 3;
// A listen the server could not answer while the connection held is asked again after this.
constexpr std::chrono::milliseconds kListenAgainDelay{500};

QString cacheFile(const RemoteStoreOptions &options)
{
    if (options.cacheFolder.isEmpty())
        return {};
    const QByteArray identity = options.serverUrl.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery)
                                    .toString()
                                    .toUtf8();
    const QByteArray digest = QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(16);
    return QDir(options.cacheFolder).filePath(QStringLiteral("docdb_remote_%1.sqlite").arg(QString::fromLatin1(digest)));
}

QString newCommitId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

CloudError offlineError()
{
    return CloudError::store(codes::unavailable,
                             QStringLiteral("The document server cannot be reached: the device is offline."));
}

CloudError closedError()
{
    return CloudError::store(codes::unavailable, QStringLiteral("The document store was closed."));
}

// Written straight from the documents: a commit carries a whole order session.
QByteArray commitArguments(const QString &commitId, const QList<Write> &writes, const QList<ReadVersion> &reads,
                           wire::RecentFieldBytes &recent)
{
    QByteArray bytes;
    bytes.reserve(8 * 1024);
    wire::appendMapHead(bytes, 3);
    wire::appendText(bytes, u"commitId");
    wire::appendText(bytes, commitId);
    wire::appendText(bytes, u"writes");
    wire::appendWrites(bytes, writes, recent);
    wire::appendText(bytes, u"preconditions");
    wire::appendReadVersions(bytes, reads);
    return bytes;
}

QCborMap pathArgument(const QString &path)
{
    return QCborMap{{QStringLiteral("path"), path}};
}

void validate(const QList<Write> &writes, SharedContainerFacts<int> &checked)
{
    for (const auto &w : writes)
        WriteApplier::validate(w, checked);
}

// Every NaN is stored as the one quiet NaN, whatever bits it was written with.
bool isNan(const Value &value)
{
    return value.type() == Value::Type::Double && std::isnan(value.toDouble());
}

// A sentinel, or a value the server stores otherwise than written, at any depth.
bool holdsSentinelOrNan(const Value &value)
{
    if (value.isSentinel() || isNan(value))
        return true;
    if (const Map *map = value.asMap())
        return std::any_of(map->cbegin(), map->cend(), [](const Value &v) { return holdsSentinelOrNan(v); });
    if (const Array *array = value.asArray())
        return std::any_of(array->cbegin(), array->cend(), [](const Value &v) { return holdsSentinelOrNan(v); });
    return false;
}

// An array of a few elements is walked again rather than looked up.
constexpr qsizetype smallestRememberedArray = 4;

// holdsSentinelOrNan for an array, answered at once for the lines of a session that a commit
// before already carried.
bool arrayHoldsSentinelOrNan(const Value &array, SharedContainerFacts<bool> &plainArrays)
{
    if (plainArrays.find(array))
        return false;
    if (holdsSentinelOrNan(array))
        return true;
    if (array.asArray()->size() >= smallestRememberedArray)
        plainArrays.remember(array, true);
    return false;
}

// The data a set stores: its server timestamps become the commit's time, as the server
// resolves them. Nothing when it holds another sentinel (resolved against stored data) or a
// NaN (stored with other bits). One pass; what holds no sentinel stays shared, not copied.
std::optional<Map> storedBySet(const Map &data, const Value &time, SharedContainerFacts<bool> &plainArrays)
{
    std::optional<Map> stored;
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const Value &value = it.value();
        std::optional<Value> resolved;
        if (value.type() == Value::Type::ServerTimestamp) {
            resolved = time;
        } else if (value.isSentinel() || isNan(value)) {
            return std::nullopt;
        } else if (const Map *map = value.asMap()) {
            std::optional<Map> inner = storedBySet(*map, time, plainArrays);
            if (!inner)
                return std::nullopt;
            if (!inner->isSharedWith(*map))
                resolved = Value(std::move(*inner));
        } else if (value.isArray() && arrayHoldsSentinelOrNan(value, plainArrays)) {
            return std::nullopt;
        }
        if (!resolved)
            continue;
        if (!stored)
            stored = data;
        stored->insert(it.key(), std::move(*resolved));
    }
    return stored ? std::move(stored) : std::optional<Map>(data);
}

// The documents a commit answered. A document the batch set whole is stored as sent, server
// timestamps aside: taken from the write rather than decoded again from the answer, which
// would hold the caller up for a large document. The rest is decoded.
QList<wire::WireDocument> answeredDocuments(const CommitAnswer &answer, const QList<Write> &writes,
                                            SharedContainerFacts<bool> &plainArrays)
{
    if (!answer.hasDocuments() || answer.again())
        return answer.decodeAll(); // applied earlier: the documents may have moved on
    QHash<QString, const Write *> setWhole;
    QSet<QString> otherwise;
    for (const auto &w : writes) {
        if (w.kind == Write::Kind::Set && !otherwise.contains(w.path) && !setWhole.contains(w.path)) {
            setWhole.insert(w.path, &w);
        } else {
            setWhole.remove(w.path);
            otherwise.insert(w.path);
        }
    }
    const Value time = wire::decodeValue(answer.time());
    QList<wire::WireDocument> documents;
    documents.reserve(answer.documents().size());
    for (const CommitAnswer::Document &item : answer.documents()) {
        const auto written = setWhole.constFind(item.path);
        std::optional<Map> data;
        if (written != setWhole.cend() && item.revision.isInteger() && item.dataIsMap && time.isTimestamp())
            data = storedBySet((*written)->data, time, plainArrays);
        if (data)
            documents.append(wire::WireDocument{item.path, item.revision.toInteger(), std::move(*data)});
        else
            documents.append(answer.decode(item));
    }
    return documents;
}

} // namespace

RemoteDocumentStore::RemoteDocumentStore(RemoteStoreOptions options)
    : m_options(std::move(options)), m_link(m_options.link),
      m_listeners(StoreListeners::Worker{
          [this](quint64 id, QString path) { follow(id, Followed{path, std::nullopt}); },
          [this](quint64 id, QueryMatcher matcher, bool changesOnly) {
              follow(id, Followed{QString(), matcher, changesOnly});
          },
          [this](quint64 id) { unfollow(id); },
      })
{
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
    // Kept in memory only: no queue of an earlier run to learn first.
    m_queueKnown = m_options.cacheFolder.isEmpty();
    m_engine = std::make_unique<RemoteEngine>(cacheFile(m_options),
                                              [this](ListenerEvent event) { m_listeners.post(std::move(event)); });
    QObject::connect(m_link.get(), &RemoteLink::connected, m_context.get(), [this] { onConnected(); });
    QObject::connect(m_link.get(), &RemoteLink::disconnected, m_context.get(), [this] { onDisconnected(); });
    QObject::connect(m_link.get(), &RemoteLink::pushed, m_context.get(), [this](const QCborMap &frame) { onPush(frame); });
    // What the server gave one account is not served to the next one's transactions.
    QObject::connect(m_link.get(), &RemoteLink::accountChanged, m_context.get(), [this] { m_remembered.clear(); });
    QObject::connect(m_link.get(), &RemoteLink::sessionRefused, m_context.get(), [this] { m_remembered.clear(); });
    // A link the accounts opened already: the queue goes out now.
    if (m_link->isConnected())
        QMetaObject::invokeMethod(m_context.get(), [this] { onConnected(); }, Qt::QueuedConnection);
}

RemoteDocumentStore::~RemoteDocumentStore()
{
    m_lifetime.reset();
    m_context.reset();
    for (auto it = m_followed.cbegin(); it != m_followed.cend(); ++it) {
        if (it->listening)
            m_link->tell(QStringLiteral("unlisten"), QCborMap{{QStringLiteral("listen"), qint64(it.key())}});
    }
    sendDeferred();
    m_pool.waitForDone();
    m_listeners.close();
    m_engine.reset();
}

template <typename Fn>
auto RemoteDocumentStore::onWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn &, RemoteEngine &>>
{
    sendDeferred();
    return callOnWorker(m_pool, *m_engine, std::move(fn));
}

void RemoteDocumentStore::postToWorker(std::function<void(RemoteEngine &)> job)
{
    sendDeferred();
    RemoteEngine *engine = m_engine.get();
    m_pool.start([engine, job = std::move(job)] {
        try {
            job(*engine);
        } catch (const std::exception &error) {
            qCWarning(lcRemote, "%s", error.what());
        }
    });
}

// Waking the worker costs the caller a system call and a thread switch: work it need not
// wait for is handed over once it has gone on.
void RemoteDocumentStore::postToWorkerSoon(std::function<void(RemoteEngine &)> job)
{
    m_deferred.append(std::move(job));
    if (m_deferredScheduled)
        return;
    m_deferredScheduled = true;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            m_deferredScheduled = false;
            sendDeferred();
        },
        Qt::QueuedConnection);
}

void RemoteDocumentStore::sendDeferred()
{
    if (m_deferred.isEmpty())
        return;
    RemoteEngine *engine = m_engine.get();
    m_pool.start([engine, jobs = std::exchange(m_deferred, {})] {
        for (const auto &job : jobs) {
            try {
                job(*engine);
            } catch (const std::exception &error) {
                qCWarning(lcRemote, "%s", error.what());
            }
        }
    });
}

bool RemoteDocumentStore::online() const
{
    return m_link->isConnected();
}

ListenerRegistration RemoteDocumentStore::listenServerReach(std::function<void(bool)> onChange)
{
    auto receiver = std::make_shared<QObject>();
    QObject::connect(m_link.get(), &RemoteLink::connected, receiver.get(), [onChange] { onChange(true); });
    QObject::connect(m_link.get(), &RemoteLink::disconnected, receiver.get(), [onChange] { onChange(false); });
    onChange(online());
    return ListenerRegistration([receiver]() mutable { receiver.reset(); });
}

QCoro::Task<DocumentSnapshot> RemoteDocumentStore::getDocument(const QString &path, Source source)
{
    const QString documentPath = path;
    paths::documentSegments(documentPath);
    const std::weak_ptr<int> alive = m_lifetime;
    if (source != Source::Cache) {
        std::optional<CloudError> failure;
        QCborValue answer;
        try {
            answer = co_await m_link->call(QStringLiteral("get"), pathArgument(documentPath));
        } catch (const CloudError &error) {
            failure = error;
        }
        if (alive.expired())
            throw closedError();
        if (!failure) {
            const wire::WireDocument document = wire::decodeDocument(answer);
            m_remembered.remember(document);
            auto work = [document, documentPath, up = online()](RemoteEngine &engine) {
                engine.storeFromServer({document}, up, std::nullopt);
                DocumentSnapshot snapshot = engine.document(documentPath);
                snapshot.metadata.isFromCache = false;
                return snapshot;
            };
            auto stored = onWorker(std::move(work));
            co_return co_await stored;
        }
        // A default read answers from the cache whenever the server could not.
        if (source == Source::Server || !isCacheFallbackCode(failure->code()))
            throw *failure;
    }
    auto work = [documentPath](RemoteEngine &engine) { return engine.cachedDocument(documentPath); };
    auto cached = onWorker(std::move(work));
    co_return co_await cached;
}

QCoro::Task<AggregateAnswer> RemoteDocumentStore::aggregateSums(const Query &query, const QList<AggregateSum> &sums)
{
    // Kept in the coroutine: the caller's list may be gone once the server answers.
    const AggregateSums asked(query.collectionPath, sums);
    const QueryMatcher matcher(query);
    const std::weak_ptr<int> alive = m_lifetime;
    const QCborMap arguments = wire::encodeAggregateRequest(matcher.query(), asked.sums());
    const QCborValue answer = co_await m_link->call(QStringLiteral("aggregate"), arguments);
    if (alive.expired())
        throw closedError();
    co_return wire::decodeAggregate(answer, asked.sums());
}

QCoro::Task<QuerySnapshot> RemoteDocumentStore::getQuery(const Query &query, Source source)
{
    const QueryMatcher matcher(query);
    const std::weak_ptr<int> alive = m_lifetime;
    if (source != Source::Cache) {
        std::optional<CloudError> failure;
        wire::DocumentsAnswer answer;
        // Named: g++ 12 miscompiles an initializer list inside a co_await expression.
        const QCborMap arguments{{QStringLiteral("query"), wire::encodeQuery(matcher.query())}};
        try {
            // Read from the frame's bytes: a page of tickets or a month of sessions, with no
            // tree of the whole answer in between.
            const QByteArray frame =
                co_await m_link->callForFrame(QStringLiteral("query"), frames::encodedArguments(arguments));
            answer = wire::readDocumentsAnswer(frame);
        } catch (const CloudError &error) {
            failure = error;
        }
        if (alive.expired())
            throw closedError();
        if (!failure) {
            const QList<wire::WireDocument> documents = std::move(answer.documents);
            const qint64 seq = std::max<qint64>(0, answer.seq);
            QSet<QString> answered;
            for (const auto &d : documents)
                answered.insert(d.path);
            m_remembered.remember(documents);
            auto store = [documents, answered, matcher, seq, up = online()](RemoteEngine &engine) {
                engine.storeFromServer(documents, up, seq);
                return engine.leftOut(matcher, answered);
            };
            auto storing = onWorker(std::move(store));
            const QStringList stale = co_await storing;
            if (alive.expired())
                throw closedError();
            auto again = readAgain(stale);
            co_await again;
            if (alive.expired())
                throw closedError();
            // The server's answer as it came, unless the cache knows better (documents read
            // again, a later version pushed meanwhile) or a write of this device shows in the
            // collection: then the cache's.
            auto evaluate = [matcher, documents, asServerSent = stale.isEmpty()](RemoteEngine &engine) {
                QuerySnapshot snapshot;
                if (asServerSent && !engine.showsOwnWritesIn(matcher.query().collectionPath)
                    && engine.storedAsAnswered(documents)) {
                    snapshot.docs.reserve(documents.size());
                    for (const wire::WireDocument &document : documents) {
                        if (document.data)
                            snapshot.docs.append(DocumentSnapshot{document.path, true, *document.data, {}});
                    }
                } else {
                    snapshot = engine.query(matcher);
                }
                snapshot.metadata.isFromCache = false;
                return snapshot;
            };
            auto evaluated = onWorker(std::move(evaluate));
            co_return co_await evaluated;
        }
        if (source == Source::Server || !isCacheFallbackCode(failure->code()))
            throw *failure;
    }
    auto work = [matcher](RemoteEngine &engine) {
        QuerySnapshot snapshot = engine.query(matcher);
        snapshot.metadata.isFromCache = true;
        return snapshot;
    };
    auto cached = onWorker(std::move(work));
    co_return co_await cached;
}

// Documents the cache holds for a query but the server's answer left out: each read again,
// so that the cache forgets what no longer matches. Rare: only what changed unseen.
QCoro::Task<bool> RemoteDocumentStore::readAgain(QStringList paths)
{
    const std::weak_ptr<int> alive = m_lifetime;
    QList<wire::WireDocument> documents;
    bool allRead = true;
    for (const QString &path : std::as_const(paths)) {
        try {
            const QCborValue answer = co_await m_link->call(QStringLiteral("get"), pathArgument(path));
            documents.append(wire::decodeDocument(answer));
        } catch (const CloudError &error) {
            if (error.code() == codes::unavailable) {
                allRead = false;
                break;
            }
            qCWarning(lcRemote, "%s", qPrintable(error.toText()));
        }
        if (alive.expired())
            co_return false;
    }
    if (documents.isEmpty())
        co_return allRead;
    m_remembered.remember(documents);
    auto work = [documents, up = online()](RemoteEngine &engine) { engine.storeFromServer(documents, up, std::nullopt); };
    auto stored = onWorker(std::move(work));
    co_await stored;
    co_return allRead;
}

QCoro::Task<std::variant<CommitAnswer, CloudError>> RemoteDocumentStore::sendCommit(QByteArray arguments)
{
    try {
        QByteArray frame = co_await m_link->callForFrame(QStringLiteral("commit"), arguments);
        co_return CommitAnswer::read(std::move(frame));
    } catch (const CloudError &error) {
        co_return error;
    }
}

QCoro::Task<void> RemoteDocumentStore::commit(const QList<Write> &writes)
{
    const QList<Write> batch = writes;
    validate(batch, m_checkedValues);
    if (batch.isEmpty())
        co_return;
    // The id stays with the writes through the queue and every sending.
    const QString commitId = newCommitId();
    const std::weak_ptr<int> alive = m_lifetime;
    auto taking = m_writeTurn.take();
    const SerialTurn::Hold turn = co_await taking;
    if (alive.expired())
        throw closedError();
    markUnsettled(commitId, batch);
    auto queueIt = [commitId, batch](RemoteEngine &engine) { engine.enqueue(commitId, batch); };
    // Earlier queued writes go first, so that the server sees every write in order. Offline,
    // the link refuses at once and the writes are queued below.
    if (m_queueKnown && m_queuedIds.isEmpty()) {
        // Nothing queued before it (the queue only changes under the write turn): shown to
        // listeners by the worker while it travels, before its settlement.
        postToWorker([commitId, batch](RemoteEngine &engine) { engine.showPending(commitId, batch); });
    } else {
        // One worker job: counting and showing cannot be split by another write.
        auto queuedOrShown = onWorker([commitId, batch](RemoteEngine &engine) {
            if (engine.pendingBatches() > 0) {
                engine.enqueue(commitId, batch);
                return true;
            }
            engine.showPending(commitId, batch);
            return false;
        });
        if (co_await queuedOrShown) {
            m_queuedIds.insert(commitId);
            co_return;
        }
    }
    auto sending = sendCommit(commitArguments(commitId, batch, {}, m_recentFields));
    const auto outcome = co_await sending;
    if (alive.expired())
        throw closedError();
    if (const auto *error = std::get_if<CloudError>(&outcome)) {
        if (error->code() == codes::unavailable) {
            // Perhaps applied, perhaps not: sent again from the queue under the same id, it
            // applies once.
            auto queued = onWorker(std::move(queueIt));
            co_await queued;
            m_queuedIds.insert(commitId);
            co_return;
        }
        markSettled(commitId);
        auto withdrawn = onWorker([commitId](RemoteEngine &engine) { engine.withdrawPending(commitId); });
        co_await withdrawn;
        throw *error;
    }
    const CommitAnswer &answer = std::get<CommitAnswer>(outcome);
    if (!answer.applied()) {
        markSettled(commitId);
        auto withdrawn = onWorker([commitId](RemoteEngine &engine) { engine.withdrawPending(commitId); });
        co_await withdrawn;
        throw CloudError::store(codes::aborted, QStringLiteral("The write met concurrent changes too many times."));
    }
    const QList<wire::WireDocument> documents = answeredDocuments(answer, batch, m_plainArrays);
    const qint64 seq = answer.seq();
    m_remembered.remember(documents);
    markSettled(commitId);
    // Durable on the server: the cache catches up after the caller goes on, in order.
    postToWorkerSoon([commitId, documents, seq](RemoteEngine &engine) { engine.settlePending(commitId, documents, seq); });
}

QCoro::Task<void> RemoteDocumentStore::flushQueue()
{
    const std::weak_ptr<int> alive = m_lifetime;
    auto taking = m_writeTurn.take();
    const SerialTurn::Hold turn = co_await taking;
    while (!alive.expired() && online()) {
        auto reading = onWorker([](RemoteEngine &engine) { return engine.pending(); });
        const QList<LocalCache::PendingBatch> batches = co_await reading;
        if (alive.expired())
            co_return;
        for (const auto &batch : batches) {
            markUnsettled(batch.writeId, batch.writes);
            m_queuedIds.insert(batch.writeId);
        }
        m_queueKnown = true;
        if (batches.isEmpty())
            co_return;
        for (const auto &batch : batches) {
            auto sending = sendCommit(commitArguments(batch.writeId, batch.writes, {}, m_recentFields));
            const auto outcome = co_await sending;
            if (alive.expired())
                co_return;
            QList<wire::WireDocument> documents;
            std::optional<qint64> seq;
            QStringList refused;
            if (const auto *error = std::get_if<CloudError>(&outcome)) {
                if (error->code() == codes::unavailable)
                    co_return; // sent again on the next connection
                // Refused for good (the document was deleted meanwhile ...): the server's state wins.
                qCWarning(lcRemote, "A queued write was refused by the server: %s", qPrintable(error->toText()));
                for (const auto &w : batch.writes)
                    refused.append(w.path);
                refused.removeDuplicates();
            } else {
                const CommitAnswer &answer = std::get<CommitAnswer>(outcome);
                documents = answeredDocuments(answer, batch.writes, m_plainArrays);
                seq = answer.seq();
            }
            m_remembered.remember(documents);
            auto done = onWorker([batch, documents, seq, up = online()](RemoteEngine &engine) {
                engine.dequeue(batch);
                engine.storeFromServer(documents, up, seq);
            });
            co_await done;
            markSettled(batch.writeId);
            m_queuedIds.remove(batch.writeId);
            auto again = readAgain(refused);
            co_await again;
        }
    }
}

QCoro::Task<int> RemoteDocumentStore::pendingWriteCount()
{
    auto work = onWorker([](RemoteEngine &engine) { return engine.pendingBatches(); });
    co_return co_await work;
}

QCoro::Task<wire::WireDocument> RemoteDocumentStore::readFromServer(const QString &path)
{
    const QString documentPath = path;
    // Transactions need the server's revisions: offline, the link refuses at once.
    const std::weak_ptr<int> alive = m_lifetime;
    const QCborValue answer = co_await m_link->call(QStringLiteral("get"), pathArgument(documentPath));
    if (alive.expired())
        throw closedError();
    wire::WireDocument document = wire::decodeDocument(answer);
    fromServer({document}, std::nullopt);
    co_return document;
}

QCoro::Task<std::pair<DocumentSnapshot, qint64>> RemoteDocumentStore::readForTransaction(const QString &path)
{
    auto reading = readForAttempt(path, true);
    TransactionRead read = co_await reading;
    co_return std::pair{std::move(read.snapshot), read.revision};
}

QCoro::Task<TransactionRead> RemoteDocumentStore::readForAttempt(const QString &path, bool fromServer)
{
    const QString documentPath = path;
    std::optional<wire::WireDocument> document;
    if (!fromServer && online() && m_queueKnown && !m_unsettledPaths.contains(documentPath))
        document = m_remembered.find(documentPath);
    const bool remembered = document.has_value();
    if (!remembered) {
        auto reading = readFromServer(documentPath);
        document = co_await reading;
    }
    TransactionRead read;
    read.snapshot.path = documentPath;
    read.snapshot.exists = document->data.has_value();
    read.snapshot.data = document->data.value_or(Map{});
    read.revision = read.snapshot.exists ? document->revision : qint64(0);
    read.remembered = remembered;
    co_return read;
}

void RemoteDocumentStore::fromServer(const QList<wire::WireDocument> &documents, std::optional<qint64> seq)
{
    m_remembered.remember(documents);
    // The caller goes on with the documents; the cache is written after, in order: the single
    // worker runs it before any later cache read or write of this store.
    postToWorkerSoon([documents, seq, up = online()](RemoteEngine &engine) { engine.storeFromServer(documents, up, seq); });
}

void RemoteDocumentStore::markUnsettled(const QString &commitId, const QList<Write> &writes)
{
    if (m_unsettledBatches.contains(commitId))
        return;
    QStringList paths;
    for (const auto &w : writes)
        paths.append(w.path);
    paths.removeDuplicates();
    for (const QString &path : std::as_const(paths))
        ++m_unsettledPaths[path];
    m_unsettledBatches.insert(commitId, paths);
}

void RemoteDocumentStore::markSettled(const QString &commitId)
{
    const QStringList paths = m_unsettledBatches.take(commitId);
    for (const QString &path : paths) {
        auto count = m_unsettledPaths.find(path);
        if (count != m_unsettledPaths.end() && --*count <= 0)
            m_unsettledPaths.erase(count);
    }
}

QCoro::Task<bool> RemoteDocumentStore::waitForConnection()
{
    const std::weak_ptr<int> alive = m_lifetime;
    const auto deadline = std::chrono::steady_clock::now() + m_options.reconnectWait;
    while (!alive.expired() && !online() && std::chrono::steady_clock::now() < deadline)
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    co_return !alive.expired() && online();
}

QCoro::Task<bool> RemoteDocumentStore::commitIfUnchanged(const QList<ReadVersion> &reads, const QList<Write> &writes)
{
    const QList<Write> batch = writes;
    validate(batch, m_checkedValues);
    // Went offline since the reads: not sent, so not of unknown outcome.
    if (!online())
        throw offlineError();
    const QByteArray arguments = commitArguments(newCommitId(), batch, reads, m_recentFields);
    const QList<ReadVersion> preconditions = reads;
    const std::weak_ptr<int> alive = m_lifetime;
    auto sending = sendCommit(arguments);
    std::variant<CommitAnswer, CloudError> outcome = co_await sending;
    // The answer was lost, perhaps after the server applied it: asked again under the same
    // id on the next connections, the server applies it at most once and says what it did.
    for (int reconnect = 0; reconnect < lostAnswerReconnects; ++reconnect) {
        const auto *error = std::get_if<CloudError>(&outcome);
        if (!error || error->code() != codes::unavailable)
            break;
        auto waiting = waitForConnection();
        if (!co_await waiting)
            break;
        auto again = sendCommit(arguments);
        outcome = co_await again;
    }
    if (alive.expired())
        throw closedError();
    if (const auto *error = std::get_if<CloudError>(&outcome)) {
        // Whatever the server holds now is not known: planned from it again, not from memory.
        for (const auto &read : preconditions)
            m_remembered.forget(read.path);
        for (const auto &w : batch)
            m_remembered.forget(w.path);
        if (error->code() == codes::unavailable)
            throw CloudError::store(codes::unknown,
                                    QStringLiteral("The connection to the document server broke while the transaction "
                                                   "was committed, and whether it was applied cannot be told."));
        throw *error;
    }
    const CommitAnswer &answer = std::get<CommitAnswer>(outcome);
    if (!answer.applied()) {
        // The conflict names the current documents: the rerun plans from them at once.
        // What it leaves out is asked of the server.
        const QList<wire::WireDocument> documents = answer.hasDocuments() ? answer.decodeAll()
                                                                          : QList<wire::WireDocument>();
        QSet<QString> told;
        for (const auto &document : documents)
            told.insert(document.path);
        for (const auto &read : preconditions) {
            if (!told.contains(read.path))
                m_remembered.forget(read.path);
        }
        fromServer(documents, std::nullopt);
        co_return false;
    }
    fromServer(answeredDocuments(answer, batch, m_plainArrays), answer.seq());
    co_return true;
}

ListenerRegistration RemoteDocumentStore::listenDocument(const QString &path, const ListenOptions &options,
                                                         DocumentListener onNext, ErrorListener onError)
{
    return m_listeners.listenDocument(path, options, std::move(onNext), std::move(onError));
}

ListenerRegistration RemoteDocumentStore::listenQuery(const Query &query, const ListenOptions &options,
                                                      QueryListener onNext, ErrorListener onError)
{
    return m_listeners.listenQuery(query, options, std::move(onNext), std::move(onError));
}

void RemoteDocumentStore::follow(quint64 id, Followed followed)
{
    m_followed.insert(id, std::move(followed));
    listenOnServer(id);
}

void RemoteDocumentStore::unfollow(quint64 id)
{
    const auto found = m_followed.constFind(id);
    if (found == m_followed.cend())
        return;
    const bool known = found->listening || found->asking;
    m_followed.erase(found);
    postToWorker([id](RemoteEngine &engine) { engine.removeListener(id); });
    // Not waited for: an unlisten the server misses ends with the connection anyway.
    if (known && online())
        m_link->tell(QStringLiteral("unlisten"), QCborMap{{QStringLiteral("listen"), qint64(id)}});
}

// A listener joins the engine once the server has answered for it, so that its first
// snapshot is the server's, never a new device's empty cache. Offline, the cache answers,
// and says so.
QCoro::Task<void> RemoteDocumentStore::listenOnServer(quint64 id)
{
    const std::weak_ptr<int> alive = m_lifetime;
    auto found = m_followed.find(id);
    if (found == m_followed.end() || found->asking)
        co_return;
    found->asking = true;
    QCborMap arguments{{QStringLiteral("listen"), qint64(id)}};
    if (found->matcher)
        arguments.insert(QStringLiteral("query"), wire::encodeQuery(found->matcher->query()));
    else
        arguments.insert(QStringLiteral("path"), found->path);
    if (found->seq >= 0 && !found->reconcile)
        arguments.insert(QStringLiteral("since"), found->seq);

    std::optional<CloudError> failure;
    QList<wire::WireDocument> documents;
    bool complete = true;
    qint64 seq = -1;
    try {
        // Read from the frame's bytes: a listen's first answer can hold a month of sessions.
        const QByteArray frame =
            co_await m_link->callForFrame(QStringLiteral("listen"), frames::encodedArguments(arguments));
        wire::DocumentsAnswer answer = wire::readDocumentsAnswer(frame);
        documents = std::move(answer.documents);
        seq = answer.seq;
        complete = answer.complete;
    } catch (const CloudError &error) {
        failure = error;
    }
    if (alive.expired())
        co_return;
    found = m_followed.find(id);
    if (found == m_followed.end()) {
        // Removed while the server answered: it holds a listener nobody follows.
        if (!failure && online())
            m_link->tell(QStringLiteral("unlisten"), QCborMap{{QStringLiteral("listen"), qint64(id)}});
        co_return;
    }
    found->asking = false;
    if (failure && failure->code() != codes::unavailable) {
        m_listeners.post(ListenerEvent{id, *failure});
        co_return;
    }
    const bool registered = found->registered;
    found->registered = true;
    const std::optional<QueryMatcher> matcher = found->matcher;
    const QString path = found->path;
    const bool changesOnly = found->changesOnly;
    auto registerIt = [id, matcher, path, changesOnly](RemoteEngine &engine, const QList<wire::WireDocument> &answered = {}) {
        if (matcher)
            engine.addQueryListener(id, *matcher, changesOnly, answered);
        else
            engine.addDocumentListener(id, path);
    };
    if (failure) {
        // Offline: from the cache until the next connection listens again.
        if (!registered)
            postToWorker(registerIt);
        // Still connected: the server could not read (its database restarting), or the link
        // came back while this listen was lost with the old connection. No new connection
        // will ask again, so this listener does, or it would hear nothing more.
        if (online())
            QTimer::singleShot(kListenAgainDelay, m_context.get(), [this, id] {
                const auto again = m_followed.constFind(id);
                if (again != m_followed.cend() && !again->listening && online())
                    listenOnServer(id);
            });
        co_return;
    }
    found->listening = true;
    found->seq = std::max(found->seq, seq);
    QSet<QString> answered;
    for (const auto &d : documents)
        answered.insert(d.path);
    m_remembered.remember(documents);
    auto store = [documents, answered, matcher, complete, seq, up = online()](RemoteEngine &engine) {
        engine.storeFromServer(documents, up, seq);
        return complete && matcher ? engine.leftOut(*matcher, answered) : QStringList();
    };
    auto storing = onWorker(std::move(store));
    const QStringList stale = co_await storing;
    // The worker's answer comes back after the store may have closed.
    if (alive.expired())
        co_return;
    auto again = readAgain(stale);
    const bool allRead = co_await again;
    if (alive.expired())
        co_return;
    if (const auto still = m_followed.find(id); still != m_followed.end())
        still->reconcile = !allRead;
    if (registered || !m_followed.contains(id))
        co_return;
    // First heard from the answer at hand, not read back from the file it was just stored in.
    postToWorker([registerIt, documents](RemoteEngine &engine) { registerIt(engine, documents); });
}

void RemoteDocumentStore::onConnected()
{
    // Listeners again first, with the last change each saw, then the offline queue in order.
    for (auto it = m_followed.begin(); it != m_followed.end(); ++it) {
        if (!it->listening)
            listenOnServer(it.key());
    }
    flushQueue();
    if (m_followed.isEmpty())
        postToWorker([up = online()](RemoteEngine &engine) { engine.setOnline(up); });
}

void RemoteDocumentStore::onDisconnected()
{
    for (auto &followed : m_followed)
        followed.listening = false;
    // Missed changes would only cost conflicts, but after a gap most of it is stale.
    m_remembered.clear();
    postToWorker([](RemoteEngine &engine) { engine.setOnline(false); });
}

void RemoteDocumentStore::onPush(const QCborMap &frame)
{
    const quint64 id = quint64(frame.value(QStringLiteral("listen")).toInteger());
    const auto found = m_followed.find(id);
    if (found == m_followed.end())
        return;
    const QString kind = frame.value(QStringLiteral("push")).toString();
    try {
        if (kind == QStringLiteral("listenError")) {
            found->listening = false;
            m_listeners.post(ListenerEvent{id, wire::decodeError(frame.value(QStringLiteral("error")))});
            return;
        }
        if (kind != QStringLiteral("docs"))
            return;
        const QList<wire::WireDocument> documents = wire::decodeDocuments(frame.value(QStringLiteral("docs")));
        const qint64 seq = frame.value(QStringLiteral("seq")).toInteger(-1);
        found->seq = std::max(found->seq, seq);
        fromServer(documents, seq);
    } catch (const CloudError &error) {
        qCWarning(lcRemote, "A push from the server cannot be read: %s", qPrintable(error.toText()));
    }
}

} // namespace docdb::remote
