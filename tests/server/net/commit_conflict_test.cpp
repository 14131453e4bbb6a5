// A commit refused on a precondition, through a server with the real rules: the answer
// carries what the caller should have read; a precondition she may not read is refused.
#include "server_test_frames.h"
#include "wire_test_client.h"

#include "support/document_server_process.h"

#include <gtest/gtest.h>

#include <memory>

using namespace servertest;
using testsupport::DocumentServerProcess;

namespace {

// Two servers share one database: the author lays out documents through the one with open rules,
// and ana commits through the one that enforces the real rules. Her first commit names a document
// she may not read and is refused outright; her second names two she may read, both at stale
// revisions, and gets their current state back.
TEST(CommitConflictOverTheWire, AnswersTheReadableStateOfEveryPrecondition)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    DocumentServerProcess::Options open;
    open.openRules = true;
    // Declared before the ruled server, which is given its address, so it starts first and is
    // destroyed last.
    DocumentServerProcess layout(open);
    DocumentServerProcess::Options ruled;
    ruled.sameDatabaseAs = &layout;
    DocumentServerProcess server(ruled);

    QCborMap credentials;
    credentials.insert(QLatin1String("email"), QStringLiteral("conflict@example.test"));
    credentials.insert(QLatin1String("password"), QStringLiteral("long enough 1234"));
    WireTestClient author;
    WireTestClient ana;
    ASSERT_TRUE(author.open(layout.url()));
    ASSERT_TRUE(ana.open(server.url()));
    // The uid names her staff document below, so the account has to exist before the layout is
    // written.
    const QString uid = ana.ok(QStringLiteral("createAccount"), credentials)
                            .toMap().value(QLatin1String("user")).toMap().value(QLatin1String("uid")).toString();

    const QString own = QStringLiteral("restaurants/r1/room_orders/o1");
    const QString missing = QStringLiteral("restaurants/r1/room_orders/gone");
    const QString foreign = QStringLiteral("restaurants/r2/room_orders/o1");
    const docdb::Map table{{QStringLiteral("table"), docdb::Value(QStringLiteral("T1"))}};
    const docdb::Map staff{{QStringLiteral("role"), docdb::Value(QStringLiteral("staff"))},
                           {QStringLiteral("active"), docdb::Value(true)}};
    // Makes her active staff of r1 only; nothing is written for her under r2, which leaves the
    // foreign order unreadable.
    author.ok(QStringLiteral("commit"), setArguments(QStringLiteral("restaurants/r1/staff/") + uid, staff));
    // own is listed twice to reach revision 2, so a precondition of 1 on it is stale. foreign is
    // set once, so the precondition of 1 on it holds and only the rules can refuse it.
    for (const QString &path : {own, own, missing, foreign})
        author.ok(QStringLiteral("commit"), setArguments(path, table));
    author.ok(QStringLiteral("commit"), commitArguments({docdb::Write{docdb::Write::Kind::Delete, missing, {}}}));

    // A precondition on a document she may not read refuses the commit, whatever its revision.
    EXPECT_EQ(errorCodeOf(ana.call(QStringLiteral("commit"),
                                   commitArguments({docdb::Write{docdb::Write::Kind::Set, own, table}},
                                                   {{own, 1}, {missing, 1}, {foreign, 1}}))),
              QStringLiteral("permission-denied"));

    // Planned from a stale cache: every precondition is off.
    const QCborMap answer = ana.ok(QStringLiteral("commit"),
                                   commitArguments({docdb::Write{docdb::Write::Kind::Set, own, table}},
                                                   {{own, 1}, {missing, 1}}))
                                .toMap();
    // A conflict arrives as a successful answer, not as an error code.
    EXPECT_TRUE(answer.value(QLatin1String("conflict")).toBool());
    EXPECT_FALSE(answer.contains(QLatin1String("applied")));
    const auto documents = documentsOf(answer);
    // Asserted, since the lines below index both entries; they come in the order of the
    // preconditions.
    ASSERT_EQ(documents.size(), 2);
    EXPECT_EQ(documents[0].path, own);
    // Still 2: neither of her commits wrote its set, which would have made it 3.
    EXPECT_EQ(documents[0].revision, 2);
    EXPECT_EQ(documents[0].data, table);
    EXPECT_EQ(documents[1].path, missing);
    // Set once and then deleted, it counts as revision 0 without data, so the precondition of 1
    // fails.
    EXPECT_EQ(documents[1].revision, 0);
    EXPECT_FALSE(documents[1].data.has_value());
}

} // namespace
