// The server over the wire: a real orvanel_server process on a real PostgreSQL, spoken to
// with raw frames as a device would.
#include "server_test_frames.h"
#include "support/build_paths.h"
#include "wire_test_client.h"

#include "support/document_server_process.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <tuple>

using namespace servertest;
using testsupport::DocumentServerProcess;

namespace {

// Talks to a running document server in raw frames and checks its answers: commits and reads,
// listeners and resumed listens, sign-in, damaged frames, extreme numbers, TLS pinning and
// oversized results. The fixture starts one server per test, and a test opens the clients it needs
// on it or starts a process of its own when it needs other options. In the clients, ok() hands
// back the result of a request that must succeed, while call() hands back the whole answer so that
// an error can be examined. Pushes arrive apart from answers and are taken with nextPush(), so a
// listener has to be registered before the commit it should hear of.
docdb::Map counter(qint64 value)
{
    return docdb::Map{{QStringLiteral("n"), docdb::Value(value)}};
}

// gtest builds a new fixture object for each test, so each test gets a server process of its own
// from SetUp. Clients are locals of the test body and so are gone before m_server is destroyed.
class DocumentServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before anything is started: when it skips, m_server stays null, and the test body
        // that would dereference it is not run.
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        DocumentServerProcess::Options options;
        // The tests write and read at many paths on connections that never sign in, which only
        // open rules allow.
        options.openRules = true;
        m_server = std::make_unique<DocumentServerProcess>(options);
    }

    // Takes the server as a parameter so that tests with a second or specially configured process
    // can use it too. A failed open is recorded with EXPECT because gtest's ASSERT macros cannot
    // be used in a function that returns a value; the client is returned all the same.
    std::unique_ptr<WireTestClient> connectedClient(const DocumentServerProcess &server)
    {
        auto client = std::make_unique<WireTestClient>();
        EXPECT_TRUE(client->open(server.url()));
        return client;
    }
    std::unique_ptr<WireTestClient> connectedClient() { return connectedClient(*m_server); }

    std::unique_ptr<DocumentServerProcess> m_server;
};

TEST_F(DocumentServerTest, HelloAnswersTheVersionAndRefusesAnother)
{
    auto client = connectedClient();
    QCborMap hello;
    hello.insert(QLatin1String("version"), 1);
    EXPECT_EQ(client->ok(QStringLiteral("hello"), hello).toMap().value(QLatin1String("version")).toInteger(), 1);
    // Inserting an existing key replaces its value, so this is the same request with version 2,
    // sent on a connection that has already agreed on version 1.
    hello.insert(QLatin1String("version"), 2);
    EXPECT_EQ(errorCodeOf(client->call(QStringLiteral("hello"), hello)), QStringLiteral("failed-precondition"));
}

TEST_F(DocumentServerTest, CommitThenGetReadsWhatWasStored)
{
    auto client = connectedClient();
    const QString path = QStringLiteral("shops/s1");
    // The pair {path, 0} is the precondition that the document must not exist yet. The arguments
    // are kept in a variable because the commit id is part of them: sending the same map again
    // below repeats the commit instead of making a new one.
    const QCborMap create = commitArguments({docdb::Write{docdb::Write::Kind::Set, path, counter(1)}}, {{path, 0}});
    const QCborMap applied = client->ok(QStringLiteral("commit"), create).toMap();
    ASSERT_TRUE(applied.value(QLatin1String("applied")).toBool());
    EXPECT_FALSE(applied.value(QLatin1String("again")).toBool());
    EXPECT_GT(applied.value(QLatin1String("seq")).toInteger(), 0);
    EXPECT_TRUE(docdb::wire::decodeValue(applied.value(QLatin1String("time"))).isTimestamp());
    const auto written = documentsOf(applied);
    // Checked with ASSERT because the next lines index the first element, which must not happen on
    // an empty list.
    ASSERT_EQ(written.size(), 1);
    EXPECT_GT(written[0].revision, 0);

    const auto read = docdb::wire::decodeDocument(client->ok(QStringLiteral("get"), pathArguments(path)));
    EXPECT_EQ(read.revision, written[0].revision);
    ASSERT_TRUE(read.data);
    EXPECT_EQ(read.data->value(QStringLiteral("n")).toInteger(), 1);

    // The same commit id again is answered, not applied twice.
    const QCborMap again = client->ok(QStringLiteral("commit"), create).toMap();
    // The repeated commit still demands revision 0, which no longer holds. Without recognising its
    // id the server would have to report a conflict here.
    EXPECT_TRUE(again.value(QLatin1String("again")).toBool());
    EXPECT_EQ(documentsOf(again).value(0).revision, written[0].revision);

    // "Must not exist" no longer holds under a new commit id.
    const QCborMap conflict = client->ok(QStringLiteral("commit"), commitArguments(
        {docdb::Write{docdb::Write::Kind::Set, path, counter(2)}}, {{path, 0}})).toMap();
    // A failed precondition is a successful answer with "conflict" set, not an error, which is why
    // the request goes through ok().
    EXPECT_TRUE(conflict.value(QLatin1String("conflict")).toBool());

    const auto missing = docdb::wire::decodeDocument(client->ok(QStringLiteral("get"), pathArguments(QStringLiteral("shops/none"))));
    // A missing document is also a normal answer: revision 0 and no data. It is the same 0 that a
    // commit's precondition uses for "must not exist".
    EXPECT_EQ(missing.revision, 0);
    EXPECT_FALSE(missing.data);
}

TEST_F(DocumentServerTest, ListenersReceiveCommitsOfAnotherConnection)
{
    auto listener = connectedClient();
    auto writer = connectedClient();

    // The number 7 is chosen by the device and comes back in each push for this listener. The
    // document does not exist yet, so the first answer reports it at revision 0.
    const QCborMap first = listener->ok(QStringLiteral("listen"), listenArguments(7, QStringLiteral("tables/t1"))).toMap();
    EXPECT_TRUE(first.value(QLatin1String("complete")).toBool());
    EXPECT_EQ(documentsOf(first).value(0).revision, 0);
    listener->ok(QStringLiteral("listen"), listenQueryArguments(8, docdb::Query{QStringLiteral("tables")}));

    const qint64 sequence = writer->ok(QStringLiteral("commit"), setArguments(QStringLiteral("tables/t1"), counter(5)))
                                .toMap().value(QLatin1String("seq")).toInteger();
    // One push per listener, each with the changed document.
    QSet<qint64> reached;
    // The two pushes may come in either order, so the listener ids are gathered in a set. Two
    // pushes to the same listener would leave {7} or {8} and fail the comparison with {7, 8}.
    for (int i = 0; i < 2; ++i) {
        const auto push = listener->nextPush();
        ASSERT_TRUE(push) << "no push for the commit";
        EXPECT_EQ(push->value(QLatin1String("push")).toString(), QStringLiteral("docs"));
        EXPECT_EQ(push->value(QLatin1String("seq")).toInteger(), sequence);
        const auto documents = documentsOf(*push);
        ASSERT_EQ(documents.size(), 1);
        EXPECT_EQ(documents[0].path, QStringLiteral("tables/t1"));
        EXPECT_EQ(documents[0].data->value(QStringLiteral("n")).toInteger(), 5);
        reached.insert(push->value(QLatin1String("listen")).toInteger());
    }
    EXPECT_EQ(reached, (QSet<qint64>{7, 8}));

    // After unlisten only the query listener hears of the document.
    QCborMap unlisten;
    unlisten.insert(QLatin1String("listen"), 7);
    // Waiting for this answer before the other connection commits matters: otherwise the commit
    // could overtake the unlisten and still be pushed to listener 7.
    listener->ok(QStringLiteral("unlisten"), unlisten);
    writer->ok(QStringLiteral("commit"), setArguments(QStringLiteral("tables/t1"), counter(6)));
    const auto push = listener->nextPush();
    ASSERT_TRUE(push);
    EXPECT_EQ(push->value(QLatin1String("listen")).toInteger(), 8);
    EXPECT_EQ(documentsOf(*push).value(0).data->value(QStringLiteral("n")).toInteger(), 6);
}

TEST_F(DocumentServerTest, AConnectionGoneBeforeItsAnswerLeavesTheServerServing)
{
    auto observer = connectedClient();
    // Registered before any of the commits, so that they arrive as pushes rather than inside the
    // answer to the listen.
    observer->ok(QStringLiteral("listen"), listenQueryArguments(1, docdb::Query{QStringLiteral("drops")}));
    QSet<QString> expected;
    for (int i = 0; i < 5; ++i) {
        auto leaving = connectedClient();
        // The leaving connection listens to the very collection it writes to, so its own commit
        // concerns a listener whose device is gone. Listener id 1 is the same on each connection
        // here: ids only need to differ within one connection.
        leaving->ok(QStringLiteral("listen"), listenQueryArguments(1, docdb::Query{QStringLiteral("drops")}));
        const QString path = QStringLiteral("drops/d%1").arg(i);
        // Nobody remains to receive the answer. The path is expected all the same, because leaving
        // does not take back a commit already sent.
        leaving->sendAndDrop(QStringLiteral("commit"), setArguments(path, counter(i)));
        expected.insert(path);
    }
    // The commits still apply and reach the listener that stayed.
    QSet<QString> seen;
    // Commits from different connections have no fixed order, and one push may carry several
    // documents, so the paths drops/d0 to drops/d4 are collected until the sets match. A lost
    // commit ends the loop through the ASSERT, when no further push comes.
    while (seen != expected) {
        const auto push = observer->nextPush();
        ASSERT_TRUE(push) << "a commit of a dropped connection was lost";
        for (const auto &document : documentsOf(*push))
            seen.insert(document.path);
    }
    EXPECT_TRUE(m_server->isRunning());
}

TEST_F(DocumentServerTest, ListenSinceAnswersOnlyTheLaterChanges)
{
    auto client = connectedClient();
    // The position of the first commit stands for what a device had seen before going away; the
    // next two commits come after it.
    const qint64 seen = client->ok(QStringLiteral("commit"), setArguments(QStringLiteral("rooms/a"), counter(1)))
                            .toMap().value(QLatin1String("seq")).toInteger();
    client->ok(QStringLiteral("commit"), setArguments(QStringLiteral("rooms/b"), counter(2)));
    // Later than the position but outside the collection, so it must not show up in the resumed
    // answer.
    client->ok(QStringLiteral("commit"), setArguments(QStringLiteral("other/c"), counter(3)));

    QCborMap arguments = listenQueryArguments(1, docdb::Query{QStringLiteral("rooms")});
    arguments.insert(QLatin1String("since"), seen);
    const QCborMap answer = client->ok(QStringLiteral("listen"), arguments).toMap();
    // "complete" is false when the answer holds only the changes since the position. A listen
    // without "since" gets true, as the test of two connections checks.
    EXPECT_FALSE(answer.value(QLatin1String("complete")).toBool());
    const auto documents = documentsOf(answer);
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(documents[0].path, QStringLiteral("rooms/b"));
    // The answer carries a newer position, from which the next resume would not repeat rooms/b.
    EXPECT_GT(answer.value(QLatin1String("seq")).toInteger(), seen);

    // A document listener: the document when it changed since, nothing when it did not.
    struct Resumed {
        qint64 listenId;
        QString path;
        bool changed;
    };
    // The position itself counts as seen: rooms/a was committed exactly at it and gives 0
    // documents, while rooms/b came after it and gives 1. Both answers are partial, even the empty
    // one.
    for (const auto &[listenId, path, changed] : {Resumed{2, QStringLiteral("rooms/a"), false}, Resumed{3, QStringLiteral("rooms/b"), true}}) {
        QCborMap document = listenArguments(listenId, path);
        document.insert(QLatin1String("since"), seen);
        const QCborMap resumed = client->ok(QStringLiteral("listen"), document).toMap();
        EXPECT_FALSE(resumed.value(QLatin1String("complete")).toBool());
        EXPECT_EQ(documentsOf(resumed).size(), changed ? 1 : 0) << path.toStdString();
    }
}

TEST_F(DocumentServerTest, ASecondServerOnTheSameDatabasePushesChangesOfTheFirst)
{
    DocumentServerProcess::Options options;
    options.openRules = true;
    // Writes go to m_server and listeners to the second process. What ties the two together is the
    // database, so the second has to learn of each change from there.
    options.sameDatabaseAs = m_server.get();
    // Declared before the clients so that it is destroyed after them.
    DocumentServerProcess second(options);

    auto listener = connectedClient(second);
    auto writer = connectedClient(*m_server);
    // The second server reads o2 at its first revision when it answers the listen: its copy
    // is then older than the change; o1 it has never read.
    writer->ok(QStringLiteral("commit"), setArguments(QStringLiteral("orders/o2"), counter(1)));
    listener->ok(QStringLiteral("listen"), listenArguments(3, QStringLiteral("orders/o1")));
    listener->ok(QStringLiteral("listen"), listenArguments(4, QStringLiteral("orders/o2")));
    // One change at a time, its push read before the next commit, so that each push can be matched
    // with its listener: 3 gets the value 9 for a document just created, 4 gets 10 in place of the
    // earlier 1.
    for (const auto &[listenId, path, value] : {std::tuple{3, QStringLiteral("orders/o1"), 9},
                                                std::tuple{4, QStringLiteral("orders/o2"), 10}}) {
        const qint64 sequence = writer->ok(QStringLiteral("commit"), setArguments(path, counter(value)))
                                    .toMap().value(QLatin1String("seq")).toInteger();
        const auto push = listener->nextPush();
        ASSERT_TRUE(push) << "the second server never pushed the change of " << path.toStdString();
        EXPECT_EQ(push->value(QLatin1String("listen")).toInteger(), listenId);
        // Both servers must give a change the same position, or a device could not resume on one
        // with the position it got from the other.
        EXPECT_EQ(push->value(QLatin1String("seq")).toInteger(), sequence);
        EXPECT_EQ(documentsOf(*push).value(0).data->value(QStringLiteral("n")).toInteger(), value);
    }
}

TEST_F(DocumentServerTest, SignInBindsTheAccountToTheConnection)
{
    auto client = connectedClient();
    // Nobody signed in: the account operations that need one say so.
    EXPECT_EQ(errorCodeOf(client->call(QStringLiteral("reload"))), QStringLiteral("no-current-user"));

    QCborMap credentials;
    credentials.insert(QLatin1String("email"), QStringLiteral("ana@example.test"));
    credentials.insert(QLatin1String("password"), QStringLiteral("correct horse 42"));
    // Creating the account also signs the connection in: the reload below succeeds with no signIn
    // between them.
    const QCborMap created = client->ok(QStringLiteral("createAccount"), credentials).toMap();
    const QString uid = created.value(QLatin1String("user")).toMap().value(QLatin1String("uid")).toString();
    const QString secret = created.value(QLatin1String("secret")).toString();
    // An absent field reads as an empty string, so with an empty uid the comparisons below would
    // pass on answers that name no user at all.
    ASSERT_FALSE(uid.isEmpty());
    ASSERT_FALSE(secret.isEmpty());
    EXPECT_EQ(client->ok(QStringLiteral("reload")).toMap().value(QLatin1String("user")).toMap().value(QLatin1String("uid")).toString(), uid);

    // Ends the session that `secret` belongs to. The value is kept to show further down that it
    // can no longer be resumed.
    client->ok(QStringLiteral("signOut"));
    EXPECT_EQ(errorCodeOf(client->call(QStringLiteral("reload"))), QStringLiteral("no-current-user"));

    // Wrong password: the tag and code of the accounts reach the device.
    QCborMap wrong = credentials;
    // Changes a copy, leaving `credentials` intact for the sign-in that must succeed afterwards.
    wrong.insert(QLatin1String("password"), QStringLiteral("not the password"));
    const QCborMap refused = client->call(QStringLiteral("signIn"), wrong);
    EXPECT_EQ(refused.value(QLatin1String("error")).toMap().value(QLatin1String("tag")).toString(), QStringLiteral("firebase_auth"));
    EXPECT_EQ(errorCodeOf(refused), QStringLiteral("invalid-credential"));

    const QCborMap signedIn = client->ok(QStringLiteral("signIn"), credentials).toMap();
    EXPECT_EQ(signedIn.value(QLatin1String("user")).toMap().value(QLatin1String("uid")).toString(), uid);

    // A kept session resumes on another connection; the ended one no longer does.
    auto other = connectedClient();
    QCborMap resume;
    resume.insert(QLatin1String("secret"), secret);
    // The account has a live session again by now, but this secret belongs to the one ended by
    // signOut. The refusal leaves the connection usable, as the next resume on it succeeds.
    EXPECT_EQ(errorCodeOf(other->call(QStringLiteral("resume"), resume)), QStringLiteral("invalid-credential"));
    resume.insert(QLatin1String("secret"), signedIn.value(QLatin1String("secret")).toString());
    EXPECT_EQ(other->ok(QStringLiteral("resume"), resume).toMap().value(QLatin1String("user")).toMap().value(QLatin1String("uid")).toString(), uid);
}

// Gives the bytes of a request so that a test can send them as they are through sendRaw, or damage
// them first.
QByteArray frameOf(const QCborMap &map)
{
    return docdb::wire::toFrame(map);
}

// Arguments lie beside "id" and "op" in the same map, so callers insert them straight into the
// result.
QCborMap request(qint64 id, const QString &op)
{
    QCborMap map;
    map.insert(QLatin1String("id"), id);
    map.insert(QLatin1String("op"), op);
    return map;
}

TEST_F(DocumentServerTest, MalformedFramesAreAnsweredInvalidArgumentAndTheConnectionGoesOn)
{
    // One connection serves all the cases, so each bad frame also proves that the ones before it
    // did not close it.
    auto client = connectedClient();
    QCborMap badPath = request(11, QStringLiteral("get"));
    // A document path has a collection and an id, as in shops/s1; a single segment names a
    // collection.
    badPath.insert(QLatin1String("path"), QStringLiteral("only-a-collection"));
    QCborMap badWrites = request(12, QStringLiteral("commit"));
    badWrites.insert(QLatin1String("commitId"), QStringLiteral("c"));
    badWrites.insert(QLatin1String("writes"), QStringLiteral("not an array"));
    QCborMap badListen = request(13, QStringLiteral("listen"));
    badListen.insert(QLatin1String("listen"), QStringLiteral("seven"));
    QCborMap noId;
    noId.insert(QLatin1String("op"), QStringLiteral("get"));
    // {"id": 14, "op": "get", "path": [[[...1...]]]} nested far past any sane depth.
    const QByteArray deeplyNested = QByteArray("\xa3\x62id\x0e\x62op\x63get\x64path") + QByteArray(100000, '\x81') + '\x01';

    // Some of these frames have no readable request id, yet they too must be answered with an
    // error. The length 10 is given for the first because it counts its raw bytes: two, then a
    // space and seven letters.
    const QList<std::pair<const char *, QByteArray>> cases = {
        {"not CBOR", QByteArray("\xff\xfe garbage", 10)},
        {"a CBOR array", QCborValue(QCborArray{1, 2}).toCbor()},
        {"empty", QByteArray()},
        {"no id", frameOf(noId)},
        {"unknown operation", frameOf(request(10, QStringLiteral("dropEverything")))},
        {"collection path for a document", frameOf(badPath)},
        {"writes not an array", frameOf(badWrites)},
        {"listen id not a number", frameOf(badListen)},
        {"nested 100000 deep", deeplyNested},
    };
    for (const auto &[name, bytes] : cases) {
        const QCborMap answer = client->sendRaw(bytes);
        EXPECT_EQ(errorCodeOf(answer), QStringLiteral("invalid-argument")) << name;
    }

    // Random damage to a valid commit: every frame is answered, none brings the server down.
    const QByteArray valid = frameOf(commitArguments({docdb::Write{docdb::Write::Kind::Set, QStringLiteral("fuzz/f"), counter(1)}}));
    // A fixed seed gives the same damage on each run, so the round number in a failure message is
    // enough to find the frame again.
    QRandomGenerator random(19);
    for (int round = 0; round < 200; ++round) {
        QByteArray damaged = valid;
        // bounded(4) gives 0 to 3, so one to four bytes are overwritten. The same position may be
        // hit twice or receive the value it already had.
        for (int flips = 1 + random.bounded(4); flips > 0; --flips)
            damaged[random.bounded(int(damaged.size()))] = char(random.bounded(256));
        // About a quarter of the frames are also cut short, to a length from 0 to one less than
        // the whole; an empty frame is possible.
        if (random.bounded(4) == 0)
            damaged.truncate(random.bounded(int(damaged.size())));
        // Damage can leave a valid commit, so either a result or an error will do; only a missing
        // answer fails.
        EXPECT_FALSE(client->sendRaw(damaged).isEmpty()) << "no answer to a damaged frame in round " << round;
    }
    EXPECT_TRUE(client->ok(QStringLiteral("get"), pathArguments(QStringLiteral("fuzz/g"))).isMap());
}

// A listen of `path` resuming at `since`.
QCborMap resumingListen(qint64 listenId, const QString &path, qint64 since)
{
    QCborMap arguments = listenArguments(listenId, path);
    arguments.insert(QLatin1String("since"), since);
    return arguments;
}

TEST_F(DocumentServerTest, ExtremeIntegersInEveryNumberAreAnsweredAndTheServerStaysUp)
{
    // Each number a device sends, at the ends of its type: checked before any arithmetic (a
    // server built with the undefined behaviour sanitizer aborts otherwise).
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    auto client = connectedClient();
    const QString path = QStringLiteral("fuzz/extremes");
    // Sets n to 1, the value from which the increments below start.
    client->ok(QStringLiteral("commit"), commitArguments({docdb::Write{docdb::Write::Kind::Set, path, counter(1)}}));

    // A position the log never reached reads whole; one below nothing seen is refused.
    for (const qint64 since : {max, max - 1, qint64(0)}) {
        const QCborMap answer = client->call(QStringLiteral("listen"), resumingListen(1, path, since));
        EXPECT_TRUE(answer.contains(QLatin1String("ok"))) << since << ": " << errorCodeOf(answer).toStdString();
    }
    // The limit lies between 0, accepted above, and -1, refused here. min is also the one value
    // whose negation does not fit in 64 bits, while min + 1 negates to max.
    for (const qint64 since : {min, min + 1, qint64(-1)})
        EXPECT_EQ(errorCodeOf(client->call(QStringLiteral("listen"), resumingListen(2, path, since))), QStringLiteral("invalid-argument"))
            << since;

    // With n at 1, the first increment by max already passes the top of the type by one. The sum
    // is not asserted, only that the commit is answered.
    const auto increment = [&](qint64 by) {
        return commitArguments({docdb::Write{docdb::Write::Kind::Merge, path,
                                             docdb::Map{{QStringLiteral("n"), docdb::Value::increment(by)}}}});
    };
    QCborMap maxVersion;
    maxVersion.insert(QLatin1String("version"), max);
    QCborMap minVersion;
    minVersion.insert(QLatin1String("version"), min);
    QCborMap unlisten;
    unlisten.insert(QLatin1String("listen"), max);
    // Built key by key so that the limit goes out as a full 64-bit number. It is tried at the top
    // of both qint64 and int.
    const auto limitedQuery = [](qint64 limit) {
        QCborMap query;
        query.insert(QLatin1String("collection"), QStringLiteral("fuzz"));
        query.insert(QLatin1String("limit"), limit);
        QCborMap arguments;
        arguments.insert(QLatin1String("query"), query);
        return arguments;
    };
    // Sent in this order on one connection, and the order counts: the unlisten ends the listener
    // opened under max just before, the increments find n still at 1, and the final get reads back
    // the extreme timestamps and integer if the commit before it was accepted.
    const QList<std::pair<QString, QCborMap>> requests = {
        {QStringLiteral("hello"), maxVersion},
        {QStringLiteral("hello"), minVersion},
        {QStringLiteral("listen"), listenArguments(max, path)},
        {QStringLiteral("listen"), listenArguments(min, path)},
        {QStringLiteral("unlisten"), unlisten},
        {QStringLiteral("query"), limitedQuery(max)},
        {QStringLiteral("query"), limitedQuery(std::numeric_limits<int>::max())},
        {QStringLiteral("commit"), increment(max)},
        {QStringLiteral("commit"), increment(max)},
        {QStringLiteral("commit"), increment(min)},
        {QStringLiteral("commit"), increment(min)},
        {QStringLiteral("commit"), commitArguments({}, {{path, max}})},
        {QStringLiteral("commit"), commitArguments({}, {{path, min}})},
        {QStringLiteral("commit"), commitArguments({docdb::Write{docdb::Write::Kind::Set, path,
                                                                 docdb::Map{{QStringLiteral("t"), docdb::Value(docdb::Timestamp{min})},
                                                                            {QStringLiteral("u"), docdb::Value(docdb::Timestamp{max})},
                                                                            {QStringLiteral("n"), docdb::Value(min)}}}})},
        {QStringLiteral("get"), pathArguments(path)},
    };
    for (const auto &[op, arguments] : requests) {
        // Uses call() because a refusal is as good as a result here; the answer only has to carry
        // one of the two.
        const QCborMap answer = client->call(op, arguments);
        EXPECT_TRUE(answer.contains(QLatin1String("ok")) || answer.contains(QLatin1String("error")))
            << op.toStdString() << " unanswered";
    }
    // Integers beyond 64 signed bits, in the request id and in a value: {"id": 2^64-1, "op": "get"}.
    EXPECT_FALSE(client->sendRaw(QByteArray("\xa2\x62id\x1b\xff\xff\xff\xff\xff\xff\xff\xff\x62op\x63get", 17)).isEmpty());
    // Random damage now and then plants such heads in a valid listen.
    const QByteArray valid = frameOf(resumingListen(3, path, 7));
    QRandomGenerator random(23);
    for (int round = 0; round < 100; ++round) {
        QByteArray damaged = valid;
        const qsizetype at = random.bounded(int(damaged.size()));
        // Both literals are nine bytes long, and one or the other is planted at a random position.
        // Where it lands on a number, the server reads an extreme value in its place.
        damaged.insert(at, random.bounded(2) ? QByteArray("\x1b\x7f\xff\xff\xff\xff\xff\xff\xff", 9)
                                             : QByteArray("\x3b\x7f\xff\xff\xff\xff\xff\xff\xff", 9));
        // The planted bytes replace the one or two that stood there: at + 9 is the first original
        // byte after them. A frame thus grows by 8 or 7 bytes. On the last byte only one is left,
        // and remove() stops at the end.
        damaged.remove(at + 9, 1 + random.bounded(2));
        // Whether the damaged frame is still a valid listen depends on where the bytes fell, so
        // the answer is not judged; the connection is, after the loop.
        client->sendRaw(damaged);
    }
    EXPECT_TRUE(client->isOpen());
    EXPECT_TRUE(client->ok(QStringLiteral("get"), pathArguments(path)).isMap());
}

// A plain TEST, since the fixture would start a server without a certificate that nothing here
// uses.
TEST(DocumentServerTls, AWssClientPinningTheCertificateIsServedAndAnotherPinIsNot)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    const QString fixtures = testsupport::buildPath("ORVANEL_SERVER_FIXTURES");
    DocumentServerProcess::Options options;
    options.extraArguments = {QStringLiteral("--cert"), fixtures + QStringLiteral("/test_server_cert.pem"),
                              QStringLiteral("--key"), fixtures + QStringLiteral("/test_server_key.pem")};
    DocumentServerProcess server(options);
    // Makes sure the options really led to TLS; over plain ws the pin would prove nothing.
    ASSERT_EQ(server.url().scheme(), QStringLiteral("wss"));

    // fromPath returns an empty list when the file cannot be read, so the size is checked before
    // the first certificate is used.
    const QList<QSslCertificate> certificate = QSslCertificate::fromPath(fixtures + QStringLiteral("/test_server_cert.pem"));
    ASSERT_EQ(certificate.size(), 1);
    // The pin is the SHA-256 digest of the certificate in hex: 32 bytes, so 64 characters.
    WireTestClient pinned(certificate[0].digest(QCryptographicHash::Sha256).toHex());
    // open() includes the hello round trip over TLS.
    EXPECT_TRUE(pinned.open(server.url())) << server.errorOutput().toStdString();

    // Has the length of a real pin, 64 characters, so it is refused for not matching rather than
    // for its shape.
    WireTestClient other(QByteArray(64, 'a'));
    EXPECT_FALSE(other.open(server.url()));
}

} // namespace

namespace {

// Print jobs of about 2.3 KB, as many as `count`, each carrying its line id; a hundred per commit.
void writePrintJobs(WireTestClient &client, int count)
{
    // Splits the jobs so that no single commit carries them all: a count of 250 gives commits of
    // 100, 100 and 50, and 600 gives six, with ids j0 to j599. A count of 0 sends nothing.
    for (int first = 0; first < count; first += 100) {
        QList<docdb::Write> writes;
        for (int i = first; i < std::min(count, first + 100); ++i) {
            // Each line id belongs to exactly one job, which lets a test pick a single job out of
            // the collection by it.
            const docdb::Map job{{QStringLiteral("sourceLineIds"), docdb::Array{QStringLiteral("line-%1").arg(i)}},
                                 {QStringLiteral("status"), QStringLiteral("printed")},
                                 {QStringLiteral("payload"), QString(2300, QLatin1Char('x'))}};
            writes.append(docdb::Write{docdb::Write::Kind::Set, QStringLiteral("jobs/j%1").arg(i), job});
        }
        // Waits for each answer, so all the jobs are stored when the function returns.
        client.ok(QStringLiteral("commit"), commitArguments(writes));
    }
}

QCborMap queryArguments(const docdb::Query &query)
{
    QCborMap arguments;
    arguments.insert(QLatin1String("query"), docdb::wire::encodeQuery(query));
    return arguments;
}

} // namespace

// A read larger than the server may send a connection is refused with an error that says so,
// on a connection that stays open: not cut (a device that asks again would be cut again),
// nor answered as an empty list.
TEST_F(DocumentServerTest, AnAnswerTooLargeToSendIsRefusedAndTheConnectionGoesOn)
{
    DocumentServerProcess::Options options;
    options.openRules = true;
    // Answers of at most 1024 - 256 - 64 KB.
    options.extraArguments = {QStringLiteral("--max-unwritten-mb"), QStringLiteral("1"), QStringLiteral("--request-pause-kb"),
                              QStringLiteral("256")};
    // A process of its own, because the limits are command-line options and the fixture's server
    // was started without them.
    DocumentServerProcess server(options);
    auto client = connectedClient(server);
    // More than the cut itself: 1.4 MB.
    writePrintJobs(*client, 600);

    const docdb::Query jobs{QStringLiteral("jobs")};
    // 600 jobs of about 2.3 KB make some 1380 KB, against the 704 KB an answer may have here.
    const QCborMap refused = client->call(QStringLiteral("query"), queryArguments(jobs));
    EXPECT_EQ(errorCodeOf(refused), QStringLiteral("resource-exhausted"));
    // The text is asserted as well as the code, so rewording the server's message means changing
    // this line.
    EXPECT_TRUE(refused.value(QLatin1String("error")).toMap().value(QLatin1String("message")).toString().contains(
        QStringLiteral("trop volumineuse")));
    // The first answer to a listen carries the whole collection, so it meets the same limit as the
    // query.
    const QCborMap listen = client->call(QStringLiteral("listen"), listenQueryArguments(1, jobs));
    EXPECT_EQ(errorCodeOf(listen), QStringLiteral("resource-exhausted"));

    ASSERT_TRUE(client->isOpen());
    // What a device asks of the jobs is answered on the same connection.
    const QCborValue found = client->ok(
        QStringLiteral("query"), queryArguments(jobs.where("sourceLineIds", docdb::FilterOp::ArrayContains, QStringLiteral("line-321"))));
    // The limit applies to what is sent, not to what is stored: the same collection answers once
    // the filter leaves one job of it.
    ASSERT_EQ(documentsOf(found).size(), 1);
    EXPECT_EQ(documentsOf(found)[0].path, QStringLiteral("jobs/j321"));
    // Fifty jobs come to about 115 KB, well under the limit. `jobs` is const, so the filter above
    // did not narrow it and this query starts again from the whole collection.
    EXPECT_EQ(documentsOf(client->ok(QStringLiteral("query"), queryArguments(jobs.limitedTo(50)))).size(), 50);
    // The server's log line for a connection it cuts. The phrase has to follow the wording of that
    // log, since the check is that it is absent.
    EXPECT_FALSE(server.errorOutput().contains(QStringLiteral("Connexion coupee"))) << server.errorOutput().toStdString();
}
