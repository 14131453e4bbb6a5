// The rules table applied by a real server to the account bound to each connection. The
// documents are laid out through a second server with open rules on the same database.
#include "server_test_frames.h"
#include "wire_test_client.h"

#include "support/document_server_process.h"

#include "platform/docdb/postgres/pg_connection.h"

#include <gtest/gtest.h>

#include <memory>

using namespace servertest;
using testsupport::DocumentServerProcess;

namespace {

const QString permissionDenied = QStringLiteral("permission-denied");

docdb::Map member(bool active)
{
    return docdb::Map{{QStringLiteral("role"), docdb::Value(QStringLiteral("staff"))},
                      {QStringLiteral("active"), docdb::Value(active)}};
}

docdb::Map order(const QString &table)
{
    return docdb::Map{{QStringLiteral("table"), docdb::Value(table)}};
}

class AccessOverTheWireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        DocumentServerProcess::Options open;
        open.openRules = true;
        m_layout = std::make_unique<DocumentServerProcess>(open);
        DocumentServerProcess::Options ruled;
        ruled.sameDatabaseAs = m_layout.get();
        m_server = std::make_unique<DocumentServerProcess>(ruled);
        m_author = connect(*m_layout);
    }

    std::unique_ptr<WireTestClient> connect(const DocumentServerProcess &server)
    {
        auto client = std::make_unique<WireTestClient>();
        EXPECT_TRUE(client->open(server.url()));
        return client;
    }

    // A new account, signed in on a new connection to the ruled server; returns its uid.
    QString signedInClient(const QString &email, std::unique_ptr<WireTestClient> &client)
    {
        QCborMap credentials;
        credentials.insert(QLatin1String("email"), email);
        credentials.insert(QLatin1String("password"), QStringLiteral("long enough 1234"));
        connect(*m_server)->ok(QStringLiteral("createAccount"), credentials);
        client = connect(*m_server);
        return client->ok(QStringLiteral("signIn"), credentials)
            .toMap().value(QLatin1String("user")).toMap().value(QLatin1String("uid")).toString();
    }

    void layOut(const QString &path, const docdb::Map &data) { m_author->ok(QStringLiteral("commit"), setArguments(path, data)); }

    std::unique_ptr<DocumentServerProcess> m_layout;
    std::unique_ptr<DocumentServerProcess> m_server;
    std::unique_ptr<WireTestClient> m_author;
};

TEST_F(AccessOverTheWireTest, AMemberReachesHerRestaurantOnlyUntilSwitchedOff)
{
    std::unique_ptr<WireTestClient> ana;
    const QString uid = signedInClient(QStringLiteral("ana@example.test"), ana);
    const QString staffRecord = QStringLiteral("restaurants/r1/staff/") + uid;
    layOut(staffRecord, member(true));
    layOut(QStringLiteral("restaurants/r1/room_orders/o1"), order(QStringLiteral("T1")));
    layOut(QStringLiteral("restaurants/r2/room_orders/o1"), order(QStringLiteral("T9")));

    EXPECT_TRUE(ana->ok(QStringLiteral("get"), pathArguments(QStringLiteral("restaurants/r1/room_orders/o1"))).isMap());
    EXPECT_EQ(errorCodeOf(ana->call(QStringLiteral("get"), pathArguments(QStringLiteral("restaurants/r2/room_orders/o1")))),
              permissionDenied);
    EXPECT_EQ(errorCodeOf(ana->call(QStringLiteral("listen"),
                                    listenQueryArguments(2, docdb::Query{QStringLiteral("restaurants/r2/room_orders")}))),
              permissionDenied);
    EXPECT_EQ(errorCodeOf(ana->call(QStringLiteral("commit"), setArguments(QStringLiteral("restaurants/r2/room_orders/o2"),
                                                                            order(QStringLiteral("T2"))))),
              permissionDenied);
    // Staff cannot make herself administrator.
    docdb::Map promoted = member(true);
    promoted.insert(QStringLiteral("role"), docdb::Value(QStringLiteral("admin")));
    EXPECT_EQ(errorCodeOf(ana->call(QStringLiteral("commit"), setArguments(staffRecord, promoted))), permissionDenied);

    // A signed-out connection reads nothing.
    auto anonymous = connect(*m_server);
    EXPECT_EQ(errorCodeOf(anonymous->call(QStringLiteral("get"), pathArguments(QStringLiteral("restaurants/r1/room_orders/o1")))),
              permissionDenied);

    // Her listener hears the orders of her restaurant ...
    const QCborMap listening = ana->ok(QStringLiteral("listen"),
        listenQueryArguments(1, docdb::Query{QStringLiteral("restaurants/r1/room_orders")})).toMap();
    EXPECT_EQ(documentsOf(listening).size(), 1);
    layOut(QStringLiteral("restaurants/r1/room_orders/o3"), order(QStringLiteral("T3")));
    const auto pushed = ana->nextPush();
    ASSERT_TRUE(pushed);
    ASSERT_EQ(pushed->value(QLatin1String("push")).toString(), QStringLiteral("docs"))
        << pushed->toCborValue().toDiagnosticNotation().toStdString();
    EXPECT_EQ(documentsOf(*pushed).value(0).path, QStringLiteral("restaurants/r1/room_orders/o3"));

    // ... until she is switched off: the listener ends, and so do her reads.
    layOut(staffRecord, member(false));
    const auto ended = ana->nextPush();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->value(QLatin1String("push")).toString(), QStringLiteral("listenError"));
    EXPECT_EQ(ended->value(QLatin1String("listen")).toInteger(), 1);
    EXPECT_EQ(ended->value(QLatin1String("error")).toMap().value(QLatin1String("code")).toString(), permissionDenied);
    EXPECT_EQ(errorCodeOf(ana->call(QStringLiteral("get"), pathArguments(QStringLiteral("restaurants/r1/room_orders/o1")))),
              permissionDenied);
}

// A count or sum is ruled as listing what it covers: only those who may list the movements
// count them, and a record listed according to whose it is is never counted.
TEST_F(AccessOverTheWireTest, AnAggregateIsAllowedOnlyToWhoMayListWhatItCounts)
{
    std::unique_ptr<WireTestClient> ana;
    const QString uid = signedInClient(QStringLiteral("ana.sums@example.test"), ana);
    const QString staffRecord = QStringLiteral("restaurants/r1/staff/") + uid;
    docdb::Map admin = member(true);
    admin.insert(QStringLiteral("role"), docdb::Value(QStringLiteral("admin")));
    layOut(staffRecord, admin);
    const auto movement = [](double amount) { return docdb::Map{{QStringLiteral("amount"), docdb::Value(amount)}}; };
    layOut(QStringLiteral("restaurants/r1/customers/k1/movements/m1"), movement(12.5));
    layOut(QStringLiteral("restaurants/r1/customers/k1/movements/m2"), movement(7.5));
    layOut(QStringLiteral("restaurants/r2/customers/k1/movements/m1"), movement(100));
    const auto sums = [](const QString &collection) {
        QCborMap arguments;
        arguments.insert(QLatin1String("query"), docdb::wire::encodeQuery(docdb::Query{collection}));
        arguments.insert(QLatin1String("sums"), QCborArray{QStringLiteral("amount")});
        return arguments;
    };

    const QCborMap counted = ana->ok(QStringLiteral("aggregate"), sums(QStringLiteral("restaurants/r1/customers/k1/movements"))).toMap();
    EXPECT_EQ(counted.value(QLatin1String("count")).toInteger(), 2);
    EXPECT_EQ(counted.value(QLatin1String("sums")).toMap().value(QLatin1String("amount")).toDouble(), 20.0);

    struct Case {
        const char *name;
        WireTestClient *client;
        QString collection;
    };
    auto anonymous = connect(*m_server);
    const QList<Case> refused = {
        {"another restaurant's movements", ana.get(), QStringLiteral("restaurants/r2/customers/k1/movements")},
        {"member records, listed by whose they are", ana.get(), QStringLiteral("restaurants/r1/staff")},
        {"signed out", anonymous.get(), QStringLiteral("restaurants/r1/customers/k1/movements")},
    };
    for (const Case &c : refused)
        EXPECT_EQ(errorCodeOf(c.client->call(QStringLiteral("aggregate"), sums(c.collection))), permissionDenied) << c.name;

    layOut(staffRecord, member(false));
    EXPECT_EQ(errorCodeOf(ana->call(QStringLiteral("aggregate"), sums(QStringLiteral("restaurants/r1/customers/k1/movements")))),
              permissionDenied);
}

TEST_F(AccessOverTheWireTest, AQueryListenerHearsOnlyTheChangesItMayList)
{
    std::unique_ptr<WireTestClient> ana;
    docdb::Map admin = member(true);
    admin.insert(QStringLiteral("role"), docdb::Value(QStringLiteral("admin")));
    layOut(QStringLiteral("restaurants/r1/staff/") + signedInClient(QStringLiteral("ana2@example.test"), ana), admin);
    const docdb::Query invitesOfR1 = docdb::Query{QStringLiteral("restaurant_invites")}.where(
        QStringLiteral("restaurantId"), docdb::FilterOp::Equal, docdb::Value(QStringLiteral("r1")));
    ana->ok(QStringLiteral("listen"), listenQueryArguments(1, invitesOfR1));

    // Both land in the collection she follows; only her restaurant's invitation reaches her.
    const auto invite = [](const char *restaurant) {
        return docdb::Map{{QStringLiteral("restaurantId"), docdb::Value(QString::fromLatin1(restaurant))},
                          {QStringLiteral("status"), docdb::Value(QStringLiteral("active"))}};
    };
    layOut(QStringLiteral("restaurant_invites/CODE2"), invite("r2"));
    layOut(QStringLiteral("restaurant_invites/CODE1"), invite("r1"));
    const auto push = ana->nextPush();
    ASSERT_TRUE(push);
    const auto documents = documentsOf(*push);
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(documents[0].path, QStringLiteral("restaurant_invites/CODE1"));
}

TEST_F(AccessOverTheWireTest, ACommitTellsNothingOfADocumentItsCallerMayNotRead)
{
    std::unique_ptr<WireTestClient> ana;
    layOut(QStringLiteral("restaurants/r1/staff/") + signedInClient(QStringLiteral("ana3@example.test"), ana), member(true));
    const QString own = QStringLiteral("restaurants/r1/room_orders/o1");
    const QString foreign = QStringLiteral("restaurants/r2/room_orders/o1");
    const QString foreignMissing = QStringLiteral("restaurants/r2/room_orders/none");
    layOut(own, order(QStringLiteral("T1")));
    layOut(foreign, order(QStringLiteral("T9")));
    auto anonymous = connect(*m_server);
    const auto update = [](const QString &path) {
        return commitArguments({docdb::Write{docdb::Write::Kind::Update, path, order(QStringLiteral("T2"))}});
    };
    const auto check = [](const QString &path, qint64 revision) { return commitArguments({}, {{path, revision}}); };

    struct Case {
        const char *what;
        WireTestClient *client;
        QCborMap arguments;
        QString code; // empty: applied
    };
    const QList<Case> cases = {
        {"update of another restaurant's order", ana.get(), update(foreign), permissionDenied},
        {"update of another restaurant's missing order", ana.get(), update(foreignMissing), permissionDenied},
        {"update of her own missing order", ana.get(), update(QStringLiteral("restaurants/r1/room_orders/none")),
         QStringLiteral("not-found")},
        {"precondition on another restaurant's order, right revision", ana.get(), check(foreign, 1), permissionDenied},
        {"precondition on another restaurant's order, wrong revision", ana.get(), check(foreign, 7), permissionDenied},
        {"precondition from a signed-out connection", anonymous.get(), check(foreign, 1), permissionDenied},
        {"empty commit from a signed-out connection", anonymous.get(), commitArguments({}), permissionDenied},
        {"precondition on her own order that holds", ana.get(), check(own, 1), QString()},
    };
    for (const Case &c : cases) {
        const QCborMap answer = c.client->call(QStringLiteral("commit"), c.arguments);
        if (c.code.isEmpty())
            EXPECT_TRUE(answer.value(QLatin1String("ok")).toMap().value(QLatin1String("applied")).toBool()) << c.what;
        else
            EXPECT_EQ(errorCodeOf(answer), c.code) << c.what;
    }
    const QCborMap failed = ana->ok(QStringLiteral("commit"), check(own, 5)).toMap();
    EXPECT_TRUE(failed.value(QLatin1String("conflict")).toBool());
    EXPECT_EQ(documentsOf(failed).value(0).revision, 1);

    // Commits with nothing to write leave no commit id behind.
    docdb::PgConnection database(DocumentServerProcess::databaseUrl(), QString());
    database.connect();
    const QByteArray appliedIds = "SELECT count(*) FROM \"" + m_layout->schema().toUtf8() + "\".applied_writes";
    const qint64 before = database.exec(appliedIds).int64(0, 0);
    for (int i = 0; i < 5; ++i)
        ana->ok(QStringLiteral("commit"), commitArguments({}));
    EXPECT_EQ(database.exec(appliedIds).int64(0, 0), before);
}

TEST_F(AccessOverTheWireTest, CommitIdsAreEachAccountsOwn)
{
    std::unique_ptr<WireTestClient> ana;
    std::unique_ptr<WireTestClient> bob;
    layOut(QStringLiteral("restaurants/r1/staff/") + signedInClient(QStringLiteral("ana.ids@example.test"), ana), member(true));
    layOut(QStringLiteral("restaurants/r1/staff/") + signedInClient(QStringLiteral("bob.ids@example.test"), bob), member(true));
    const QString anaOrder = QStringLiteral("restaurants/r1/room_orders/ana");
    const QString bobOrder = QStringLiteral("restaurants/r1/room_orders/bob");
    const QString id = QStringLiteral("same-id-on-two-devices");
    const auto applied = [](const QCborValue &answer) { return answer.toMap().value(QLatin1String("applied")).toBool(); };
    const auto again = [](const QCborValue &answer) { return answer.toMap().value(QLatin1String("again")).toBool(); };

    const QCborValue first = ana->ok(QStringLiteral("commit"), commitArguments({docdb::Write{docdb::Write::Kind::Set, anaOrder, order(QStringLiteral("T1"))}}, {}, id));
    EXPECT_TRUE(applied(first) && !again(first));
    // Another account's commit under the same id is its own, and is written.
    const QCborValue other = bob->ok(QStringLiteral("commit"), commitArguments({docdb::Write{docdb::Write::Kind::Set, bobOrder, order(QStringLiteral("T2"))}}, {}, id));
    EXPECT_TRUE(applied(other) && !again(other));
    EXPECT_EQ(docdb::wire::decodeDocument(bob->ok(QStringLiteral("get"), pathArguments(bobOrder))).data.value_or(docdb::Map{}), order(QStringLiteral("T2")));
    // Sent again by the same account: applied once only.
    const QCborValue repeated = ana->ok(QStringLiteral("commit"), commitArguments({docdb::Write{docdb::Write::Kind::Set, anaOrder, order(QStringLiteral("T3"))}}, {}, id));
    EXPECT_TRUE(applied(repeated) && again(repeated));
    EXPECT_EQ(docdb::wire::decodeDocument(ana->ok(QStringLiteral("get"), pathArguments(anaOrder))).data.value_or(docdb::Map{}), order(QStringLiteral("T1")));
}

} // namespace
