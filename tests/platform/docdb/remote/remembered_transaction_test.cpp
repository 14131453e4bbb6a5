#include "cloud_error_code.h"
#include "link_proxy.h"

#include "platform/auth/remote/remote_auth_service.h"
#include "platform/docdb/remote/remote_document_store.h"
#include "platform/docdb/remote/remote_link.h"

#include "support/document_server_process.h"
#include "support/run_task.h"

#include "platform/kvstore/file_key_value_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <tuple>

using docdb::CloudError;
using docdb::Map;
using docdb::Transaction;
using docdb::Value;
using docdb::remote::RemoteDocumentStore;
using testsupport::DocumentServerProcess;
using testsupport::runTask;

namespace {

const QString counterPath = QStringLiteral("tables/t1");

// Two devices on one document server, neither listening: the waiter goes through a proxy
// that counts its requests, the manager reaches the server directly and changes documents
// behind the waiter's back.
class RememberedTransactions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        DocumentServerProcess::Options options;
        options.openRules = true;
        server.emplace(options);
        proxy.emplace(server->port());
        waiter = open(proxy->url());
        manager = open(server->url());
    }
    void TearDown() override
    {
        waiter.reset();
        manager.reset();
        proxy.reset();
        server.reset();
    }

    std::unique_ptr<RemoteDocumentStore> open(const QUrl &url)
    {
        docdb::remote::LinkOptions link;
        link.url = url;
        docdb::remote::RemoteStoreOptions options;
        options.link = std::make_shared<docdb::remote::RemoteLink>(link);
        options.serverUrl = server->url();
        return std::make_unique<RemoteDocumentStore>(options);
    }

    // Adds one to n; the value it read on its last attempt.
    static qint64 addOne(RemoteDocumentStore &store)
    {
        return runTask(store.runTransaction([](Transaction &tx) -> QCoro::Task<qint64> {
            const qint64 n = (co_await tx.get(counterPath)).data.value("n").toInteger();
            tx.set(counterPath, Map{{"n", Value(n + 1)}, {"open", Value(true)}});
            co_return n;
        }));
    }
    static qint64 storedN(RemoteDocumentStore &store)
    {
        return runTask(store.getDocument(counterPath, docdb::Source::Server)).data.value("n").toInteger();
    }

    // Requests the waiter sent since the last call, by op.
    std::pair<int, int> getsAndCommits()
    {
        const int gets = proxy->requests("get");
        const int commits = proxy->requests("commit");
        const std::pair<int, int> since{gets - m_gets, commits - m_commits};
        m_gets = gets;
        m_commits = commits;
        return since;
    }

    std::optional<DocumentServerProcess> server;
    std::optional<LinkProxy> proxy;
    std::unique_ptr<RemoteDocumentStore> waiter;
    std::unique_ptr<RemoteDocumentStore> manager;

private:
    int m_gets = 0;
    int m_commits = 0;
};

TEST_F(RememberedTransactions, PlanFromWhatTheServerLastSaidAndPayOneMoreCommitWhenItIsStale)
{
    runTask(manager->set(counterPath, Map{{"n", Value(1)}}));
    EXPECT_EQ(addOne(*waiter), 1); // never seen: read from the server
    EXPECT_EQ(getsAndCommits(), std::pair(1, 1));

    // Remembered from the commit's answer: one request.
    EXPECT_EQ(addOne(*waiter), 2);
    EXPECT_EQ(getsAndCommits(), std::pair(0, 1));

    // Changed by the other device: the conflict brings the current document.
    EXPECT_EQ(addOne(*manager), 3);
    EXPECT_EQ(addOne(*waiter), 4);
    EXPECT_EQ(getsAndCommits(), std::pair(0, 2));
    EXPECT_EQ(storedN(*manager), 5);

    // Deleted by the other device: remembered as gone.
    runTask(manager->remove(counterPath));
    EXPECT_EQ(addOne(*waiter), 0);
    EXPECT_EQ(getsAndCommits(), std::pair(0, 2));
    EXPECT_EQ(storedN(*manager), 1);
}

// What the device remembers of its own writes is what the server stored: sentinels resolved,
// partial writes merged into the whole document.
TEST_F(RememberedTransactions, ItsOwnWritesAreRememberedAsTheServerStoredThem)
{
    const QString other = QStringLiteral("tables/t2");
    const QString nested = QStringLiteral("tables/t3");
    runTask(waiter->set(counterPath, Map{{"n", Value(1)},
                                         {"at", Value::serverTimestamp()},
                                         {"inner", Map{{"at", Value::serverTimestamp()}, {"k", Value("v")}}},
                                         {"plain", Map{{"k", Value("v")}}}}));
    runTask(waiter->set(other, Map{{"n", Value(5)}, {"name", Value("terrasse")}}));
    runTask(waiter->update(other, Map{{"n", Value::increment(qint64(2))}}));
    // A set holding another sentinel: what it stores is known from the server's answer only.
    runTask(waiter->set(nested, Map{{"at", Value::serverTimestamp()}, {"m", Map{{"c", Value::increment(qint64(3))}}}}));
    getsAndCommits();
    const auto [first, second, third] =
        runTask(waiter->runTransaction([other, nested](Transaction &tx) -> QCoro::Task<std::tuple<Map, Map, Map>> {
            const Map a = (co_await tx.get(counterPath)).data;
            const Map b = (co_await tx.get(other)).data;
            const Map c = (co_await tx.get(nested)).data;
            co_return std::tuple{a, b, c};
        }));
    EXPECT_EQ(getsAndCommits(), std::pair(0, 1));
    EXPECT_TRUE(first.value("at").isTimestamp());
    EXPECT_TRUE(first.value("inner").toMap().value("at").isTimestamp());
    EXPECT_EQ(first, runTask(manager->getDocument(counterPath, docdb::Source::Server)).data);
    EXPECT_EQ(second, (Map{{"n", Value(7)}, {"name", Value("terrasse")}}));
    EXPECT_EQ(third.value("m"), Value(Map{{"c", Value(qint64(3))}}));
    EXPECT_EQ(third, runTask(manager->getDocument(nested, docdb::Source::Server)).data);
}

// Doubles whose bits a store may not keep as written: remembered from the write, they must
// still be what the server gives back.
TEST_F(RememberedTransactions, UnusualDoublesAreRememberedAsTheServerStoredThem)
{
    const Value negativeNan(-std::numeric_limits<double>::quiet_NaN());
    const Map written{{"negativeZero", Value(-0.0)},
                      {"nan", negativeNan},
                      {"infinite", Value(-std::numeric_limits<double>::infinity())},
                      {"tiny", Value(std::numeric_limits<double>::denorm_min())}};
    const QString nested = QStringLiteral("tables/t2");
    const QString listed = QStringLiteral("tables/t3");
    runTask(waiter->set(counterPath, written));
    runTask(waiter->set(nested, Map{{"inner", written}}));
    runTask(waiter->set(listed, Map{{"list", docdb::Array{negativeNan}}}));
    getsAndCommits();
    const auto [top, inner, list] = runTask(waiter->runTransaction([nested, listed](Transaction &tx) -> QCoro::Task<std::tuple<Map, Map, Map>> {
        const Map a = (co_await tx.get(counterPath)).data;
        const Map b = (co_await tx.get(nested)).data;
        const Map c = (co_await tx.get(listed)).data;
        co_return std::tuple{a, b, c};
    }));
    EXPECT_EQ(getsAndCommits(), std::pair(0, 1));
    const auto bits = [](const Value &value) { return std::bit_cast<quint64>(value.toDouble()); };
    const auto fromServer = [this](const QString &path) { return runTask(manager->getDocument(path, docdb::Source::Server)).data; };
    const Map stored = fromServer(counterPath);
    const Map storedInner = fromServer(nested).value("inner").toMap();
    ASSERT_EQ(top.keys(), stored.keys());
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        ASSERT_EQ(top.value(it.key()).type(), it.value().type()) << it.key().toStdString();
        EXPECT_EQ(bits(top.value(it.key())), bits(it.value())) << it.key().toStdString();
        EXPECT_EQ(bits(inner.value("inner").toMap().value(it.key())), bits(storedInner.value(it.key()))) << it.key().toStdString();
    }
    EXPECT_EQ(bits(list.value("list").toArray().value(0)), bits(fromServer(listed).value("list").toArray().value(0)));
}

TEST_F(RememberedTransactions, AReadOnlyTransactionConfirmsWhatItRemembered)
{
    runTask(manager->set(counterPath, Map{{"n", Value(1)}}));
    addOne(*waiter);
    addOne(*manager);
    getsAndCommits();
    const qint64 seen = runTask(waiter->runTransaction([](Transaction &tx) -> QCoro::Task<qint64> {
        co_return (co_await tx.get(counterPath)).data.value("n").toInteger();
    }));
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(getsAndCommits(), std::pair(0, 2));
}

// A body that refuses what it reads: the refusal may come from a stale copy, so it runs once
// more on the server's documents before its error counts.
TEST_F(RememberedTransactions, ABodyRefusingARememberedValueRunsOnceMoreOnTheServers)
{
    int runs = 0;
    auto reopenIfClosed = [&runs](Transaction &tx) -> QCoro::Task<void> {
        ++runs;
        const auto table = co_await tx.get(counterPath);
        if (table.data.value("open").toBool())
            throw CloudError::store(docdb::codes::failedPrecondition, "still open");
        tx.update(counterPath, Map{{"open", Value(true)}, {"n", Value(table.data.value("n").toInteger() + 1)}});
    };
    runTask(manager->set(counterPath, Map{{"n", Value(1)}}));
    addOne(*waiter); // remembers it open

    // Open in memory, but closed on the server since: refused, then done on the server's copy.
    runTask(manager->set(counterPath, Map{{"n", Value(20)}, {"open", Value(false)}}));
    getsAndCommits();
    runTask(waiter->runTransaction(reopenIfClosed));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(getsAndCommits(), std::pair(1, 1));
    EXPECT_EQ(storedN(*manager), 21);

    // Open in memory and on the server: the refusal stands after the one rerun.
    runs = 0;
    EXPECT_EQ(errorCode([&] { runTask(waiter->runTransaction(reopenIfClosed)); }), docdb::codes::failedPrecondition);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(getsAndCommits(), std::pair(1, 0));

    // Read from the server already: its refusal stands at once.
    runs = 0;
    auto alwaysRefuse = [&runs](Transaction &tx) -> QCoro::Task<void> {
        ++runs;
        co_await tx.get(QStringLiteral("tables/never-seen"));
        throw CloudError::store(docdb::codes::failedPrecondition, "no");
    };
    EXPECT_EQ(errorCode([&] { runTask(waiter->runTransaction(alwaysRefuse)); }), docdb::codes::failedPrecondition);
    EXPECT_EQ(runs, 1);
}

TEST_F(RememberedTransactions, APlainWriteOnItsWayMakesTheTransactionReadTheServer)
{
    runTask(manager->set(counterPath, Map{{"n", Value(1)}}));
    addOne(*waiter);
    getsAndCommits();
    // Started, not awaited: its commit is unanswered while the transaction reads.
    auto writing = waiter->set(counterPath, Map{{"n", Value(10)}});
    const qint64 seen = addOne(*waiter);
    runTask(std::move(writing));
    EXPECT_GE(getsAndCommits().first, 1);
    // Either order of the two is sound; a lost write is not.
    const qint64 stored = storedN(*manager);
    EXPECT_TRUE((seen == 10 && stored == 11) || (seen == 2 && stored == 10)) << seen << " " << stored;
}

// With the real rules: what the server gave one account is not served to the next one
// signed in on the same device.
TEST(RememberedAcrossAccounts, TheNextAccountAsksTheServer)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    DocumentServerProcess server;
    QTemporaryDir keptSessions;
    auto link = std::make_shared<docdb::remote::RemoteLink>(docdb::remote::LinkOptions{server.url(), {}});
    kvstore::FileKeyValueStore localStore(keptSessions.path());
    auth::RemoteAuthService accounts(link, localStore);
    docdb::remote::RemoteStoreOptions options;
    options.link = link;
    options.serverUrl = server.url();
    RemoteDocumentStore store(options);
    auto readIt = [&store](const QString &path) {
        return runTask(store.runTransaction([path](Transaction &tx) -> QCoro::Task<Map> { co_return (co_await tx.get(path)).data; }));
    };

    const QString first = runTask(accounts.createUserWithEmailAndPassword("chef@bistro.fr", "Tr3s-Secret!")).uid;
    const QString own = QStringLiteral("users/%1").arg(first);
    runTask(store.set(own, Map{{"displayName", Value("Chef")}}));
    EXPECT_EQ(readIt(own).value("displayName"), Value("Chef"));

    runTask(accounts.signOut());
    runTask(accounts.createUserWithEmailAndPassword("serveur@bistro.fr", "Tr3s-Secret!"));
    EXPECT_EQ(errorCode([&] { readIt(own); }), docdb::codes::permissionDenied);
}

} // namespace
