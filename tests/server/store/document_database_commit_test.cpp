/*
 * Commits go through DocumentDatabase against a real PostgreSQL store, and the tests compare the
 * answer with what is stored afterwards. A commit either applies whole, raising each document's
 * revision and the store's sequence and notifying listeners, or leaves documents, sequence and
 * commit id untouched. Tests that send a commit twice keep the request in a variable, because the
 * second sending must carry the same id. Several expected numbers, such as a first sequence of 2,
 * count from a store that starts empty.
 */
#include "store_fixture.h"

#include <QDeadlineTimer>

#include <poll.h>

using namespace storetest;
using docdb::CloudError;
using docdb::Map;
using docdb::Value;
using server::CommitResult;

namespace {

// Shared by the precondition cases and their test: the histories write this document and the test
// then reads and sets it.
const QString path = QStringLiteral("items/a");

// The payloads of the notifications the connection receives within `wait`, once `count` came.
QList<QByteArray> notifications(docdb::PgConnection &listening, int count, std::chrono::milliseconds wait)
{
    // Returns as soon as `count` payloads are in, or with fewer when the time runs out, so a
    // missing notification shows up as a failed comparison and not as a hang. It can also return
    // more than `count`, since everything already received is taken.
    QList<QByteArray> payloads;
    QDeadlineTimer deadline(wait);
    while (payloads.size() < count && !deadline.hasExpired()) {
        // Sleeps until the server sends something. The timeout is at least 1 ms, because a
        // remaining time of 0 would make poll return at once and a negative one would make it wait
        // without limit.
        pollfd socket{PQsocket(listening.raw()), POLLIN, 0};
        ::poll(&socket, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        // libpq hands out only notifications it has already read from the socket, so the input
        // must be consumed before PQnotifies is asked.
        PQconsumeInput(listening.raw());
        while (PGnotify *notify = PQnotifies(listening.raw())) {
            payloads.append(QByteArray(notify->extra));
            // The payload was copied into the list above; the notification itself belongs to the
            // caller and must be freed by libpq's own function.
            PQfreemem(notify);
        }
    }
    return payloads;
}

// A transaction read items/a at `read` after `history` was written, then sets it.
struct PreconditionCase {
    const char *name;
    // Each entry is committed on its own, so each one raises the revision by one, deletions
    // included.
    QList<docdb::Write> history;
    // 0 stands for a document that read as missing, whether it was never written or was deleted.
    qint64 read;
    CommitResult::Status expected;
    // Conflict cases carry 0 here, and the test does not look at it for them.
    qint64 revisionAfter; // when applied
};

class CommitPreconditions : public DocumentDatabaseTest, public ::testing::WithParamInterface<PreconditionCase> {};

const Map before{{QStringLiteral("v"), QStringLiteral("before")}};

} // namespace

TEST_P(CommitPreconditions, AppliesOnlyAtTheRevisionRead)
{
    // The history is written first, then the state is noted, so that a refused commit can be
    // compared with exactly what stood before it.
    const PreconditionCase &c = GetParam();
    for (const auto &write : c.history)
        ASSERT_EQ(commit({write}).status, CommitResult::Status::Applied);
    const server::StoredDocument stored = get(path);
    const qint64 sequence = db().lastSequence();

    const Map after{{QStringLiteral("v"), QStringLiteral("after")}};
    // Kept in a variable so that the conflict branch can send the same commit, with the same id, a
    // second time.
    const server::CommitRequest sent = request({set(path, after)}, {{path, c.read}});
    const CommitResult result = db().commit(sent, allowAll);

    ASSERT_EQ(result.status, c.expected);
    if (c.expected == CommitResult::Status::Applied) {
        // One document was written, so the sequence moves by exactly one.
        EXPECT_EQ(result.sequence, sequence + 1);
        ASSERT_EQ(result.documents.size(), 1);
        EXPECT_EQ(result.documents[0].revision, c.revisionAfter);
        EXPECT_EQ(result.documents[0].data, after);
        EXPECT_EQ(get(path).revision, c.revisionAfter);
        EXPECT_EQ(get(path).data, after);
    } else {
        EXPECT_EQ(get(path).revision, stored.revision);
        EXPECT_EQ(get(path).data, stored.data);
        EXPECT_EQ(db().lastSequence(), sequence);
        // The caller learns what it should have read.
        ASSERT_EQ(result.documents.size(), 1);
        EXPECT_EQ(result.documents[0].path, path);
        EXPECT_EQ(result.documents[0].revision, stored.revision);
        EXPECT_EQ(result.documents[0].data, stored.data);
        // Its id was not kept: sent again, it is judged again.
        EXPECT_EQ(db().commit(sent, allowAll).status, CommitResult::Status::Conflict);
    }
}

// The count runs on through a deletion: set, remove, set gives revisions 1, 2, 3. A reader of
// revision 1 therefore conflicts with the recreated document, which would pass for unchanged if
// counting started over. Setting a document after its deletion likewise gives 3, although it was
// required at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommitPreconditions,
    ::testing::Values(
        PreconditionCase{"holds", {set(path, before)}, 1, CommitResult::Status::Applied, 2},
        PreconditionCase{"stale", {set(path, before), set(path, before)}, 1, CommitResult::Status::Conflict, 0},
        PreconditionCase{"mustNotExistMissing", {}, 0, CommitResult::Status::Applied, 1},
        PreconditionCase{"mustNotExistButExists", {set(path, before)}, 0, CommitResult::Status::Conflict, 0},
        PreconditionCase{"mustNotExistDeleted", {set(path, before), remove(path)}, 0, CommitResult::Status::Applied, 3},
        PreconditionCase{"readBeforeDeleteRecreated", {set(path, before), remove(path), set(path, before)}, 1,
                         CommitResult::Status::Conflict, 0},
        PreconditionCase{"readWhileDeletedRecreated", {set(path, before), remove(path), set(path, before)}, 0,
                         CommitResult::Status::Conflict, 0},
        PreconditionCase{"recreatedReadAgain", {set(path, before), remove(path), set(path, before)}, 3,
                         CommitResult::Status::Applied, 4},
        PreconditionCase{"neverWritten", {}, 1, CommitResult::Status::Conflict, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DocumentDatabaseTest, ACommitIdIsAppliedOnce)
{
    // The counter goes through three revisions: 1 when set, 2 with the increment, 3 with the note
    // merged in.
    const QString counter = QStringLiteral("counters/c");
    ASSERT_EQ(commit({set(counter, {{QStringLiteral("n"), 0}})}).status, CommitResult::Status::Applied);
    // Requires revision 1, which stops being true the moment this commit applies; the second
    // sending can succeed only by its id.
    const auto first = request({update(counter, {{QStringLiteral("n"), Value::increment(qint64(1))}})}, {{counter, 1}});
    const CommitResult applied = db().commit(first, allowAll);
    ASSERT_EQ(applied.status, CommitResult::Status::Applied);
    const CommitResult later = commit({merge(counter, {{QStringLiteral("note"), QStringLiteral("later")}})});
    ASSERT_EQ(later.status, CommitResult::Status::Applied);

    // Sent again after a lost answer: its precondition no longer holds and the rules would
    // refuse it now, yet it was applied and is answered so, with the documents as they are.
    const CommitResult again = db().commit(first, [](const auto &) {
        throw CloudError::store(docdb::codes::permissionDenied, QStringLiteral("refused"));
    });
    // The callback throws whenever it is called, so this status also shows that its refusal does
    // not reach the sender of a commit already applied.
    EXPECT_EQ(again.status, CommitResult::Status::AlreadyApplied);
    // The time is that of the first application, while the sequence and the documents are those of
    // now, after the later merge.
    EXPECT_EQ(again.serverTime, applied.serverTime);
    EXPECT_EQ(again.sequence, later.sequence);
    ASSERT_EQ(again.documents.size(), 1);
    EXPECT_EQ(again.documents[0].revision, 3);
    EXPECT_EQ(again.documents[0].data,
              (Map{{QStringLiteral("n"), 1}, {QStringLiteral("note"), QStringLiteral("later")}}));
    // Still 1: a second application would have made it 2.
    EXPECT_EQ(get(counter).data->value(QStringLiteral("n")), Value(1));
    EXPECT_EQ(db().lastSequence(), later.sequence);
}

TEST_F(DocumentDatabaseTest, EachCommitRingsTheDoorbellWithItsSequence)
{
    // PostgreSQL delivers only what is notified after LISTEN has taken effect, so this comes
    // before the first commit. The quotes keep the channel name exactly as it is, without folding
    // its case.
    admin().exec(QByteArray("LISTEN \"" + db().notifyChannel() + '"').constData());
    // Two documents in one commit take sequences 1 and 2, yet ring once, with the last of them.
    const CommitResult first = commit({set(QStringLiteral("a/1"), {}), set(QStringLiteral("a/2"), {})});
    ASSERT_EQ(first.status, CommitResult::Status::Applied);
    // Refused commits ring nothing.
    ASSERT_EQ(commit({set(QStringLiteral("a/3"), {})}, {{QStringLiteral("a/1"), 7}}).status, CommitResult::Status::Conflict);
    const CommitResult second = commit({remove(QStringLiteral("a/1"))});
    EXPECT_EQ(first.sequence, 2);
    // The refused commit was sent between the two others, so a notification from it would appear
    // between theirs and break the comparison.
    EXPECT_EQ(notifications(admin(), 2, std::chrono::seconds(10)),
              (QList<QByteArray>{QByteArray::number(first.sequence), QByteArray::number(second.sequence)}));
}

TEST_F(DocumentDatabaseTest, SentinelsTakeTheDatabaseClock)
{
    const QString doc = QStringLiteral("orders/o1");
    ASSERT_EQ(commit({set(doc, {{QStringLiteral("n"), 1},
                                {QStringLiteral("tags"), docdb::Array{QStringLiteral("b")}},
                                {QStringLiteral("gone"), true}})})
                  .status,
              CommitResult::Status::Applied);
    // The commit's time has to fall between two readings of the database clock; the test machine's
    // clock plays no part.
    const qint64 earliest = databaseClock(admin());
    // All four changes are worked out from the stored document: 1 + 2 gives 3, "a" is appended
    // after "b", "gone" disappears, and "at" becomes the commit's time.
    const CommitResult result = commit({update(doc, {{QStringLiteral("at"), Value::serverTimestamp()},
                                                     {QStringLiteral("n"), Value::increment(qint64(2))},
                                                     {QStringLiteral("tags"), Value::arrayUnion({QStringLiteral("a")})},
                                                     {QStringLiteral("gone"), Value::deleteField()}})});
    const qint64 latest = databaseClock(admin());

    ASSERT_EQ(result.status, CommitResult::Status::Applied);
    EXPECT_GE(result.serverTime.micros, earliest);
    EXPECT_LE(result.serverTime.micros, latest);
    const Map expected{{QStringLiteral("n"), 3},
                       {QStringLiteral("tags"), docdb::Array{QStringLiteral("b"), QStringLiteral("a")}},
                       {QStringLiteral("at"), result.serverTime}};
    // The answer must carry the values worked out, not the sentinels, and match what a later read
    // returns.
    EXPECT_EQ(result.documents.value(0).data, expected);
    EXPECT_EQ(get(doc).data, expected);
}

TEST_F(DocumentDatabaseTest, ARefusedCommitWritesNothing)
{
    const QString doc = QStringLiteral("restaurants/r1");
    ASSERT_EQ(commit({set(doc, {{QStringLiteral("v"), 1}})}).status, CommitResult::Status::Applied);
    const qint64 sequence = db().lastSequence();

    QList<server::PlannedWrite> shown;
    // r1 is updated and then removed in the same commit, so that the rules have two writes of one
    // document to be shown as one.
    const auto refused = request({update(doc, {{QStringLiteral("v"), 2}}), set(QStringLiteral("restaurants/r2"), {}),
                                  remove(QStringLiteral("restaurants/r1"))});
    try {
        // The callback refuses by throwing; the plan is copied out first so that it can be
        // examined after the commit has failed.
        db().commit(refused, [&](const QList<server::PlannedWrite> &planned) {
            shown = planned;
            throw CloudError::store(docdb::codes::permissionDenied, QStringLiteral("refused"));
        });
        FAIL() << "the refusal did not reach the caller";
    } catch (const CloudError &error) {
        EXPECT_EQ(error.code(), docdb::codes::permissionDenied);
    }
    // What the rules were shown: one entry per document, before and after all its writes.
    ASSERT_EQ(shown.size(), 2);
    // Three writes became two entries. For r1, `after` is empty because the removal came last; the
    // update to 2 in between is not shown.
    EXPECT_EQ(shown[0].path, doc);
    EXPECT_EQ(shown[0].before, (Map{{QStringLiteral("v"), 1}}));
    EXPECT_EQ(shown[0].after, std::nullopt);
    EXPECT_EQ(shown[1].before, std::nullopt);
    // An empty map is a document without fields, which is not the same as std::nullopt, no
    // document.
    EXPECT_EQ(shown[1].after, Map{});

    EXPECT_EQ(get(doc).data, (Map{{QStringLiteral("v"), 1}}));
    EXPECT_EQ(get(QStringLiteral("restaurants/r2")).data, std::nullopt);
    EXPECT_EQ(db().lastSequence(), sequence);
    // Its id was not recorded either: allowed later, it applies.
    EXPECT_EQ(db().commit(refused, allowAll).status, CommitResult::Status::Applied);
}

TEST_F(DocumentDatabaseTest, BadWritesFailBeforeAnythingIsWritten)
{
    // Records whether the rules were consulted at all; malformed requests should be turned away
    // before that.
    bool asked = false;
    const auto authorize = [&](const auto &) { asked = true; };
    // Gives the error code of a failed commit, or an empty string when it went through, which
    // matches none of the codes expected below.
    const auto codeOf = [&](const server::CommitRequest &r) {
        try {
            db().commit(r, authorize);
        } catch (const CloudError &error) {
            return error.code();
        }
        return QString();
    };
    // The field name holds a null character, which PostgreSQL cannot store in text or jsonb.
    EXPECT_EQ(codeOf(request({set(QStringLiteral("items/a"), {{QStringLiteral("bad\u0000name"), 1}})})),
              docdb::codes::invalidArgument);
    // One segment names a collection, not a document in it.
    EXPECT_EQ(codeOf(request({set(QStringLiteral("items"), {})})), docdb::codes::invalidArgument);
    // The id is what makes a resent commit recognisable, so an empty one is refused, as is one of
    // 129 characters.
    EXPECT_EQ(codeOf(request({set(QStringLiteral("items/a"), {})}, {}, QString())), docdb::codes::invalidArgument);
    EXPECT_EQ(codeOf(request({set(QStringLiteral("items/a"), {})}, {}, QString(129, QLatin1Char('x')))),
              docdb::codes::invalidArgument);
    EXPECT_FALSE(asked);

    // Well formed, but an update needs an existing document, so this fails on what is stored and
    // not on its shape.
    const auto missing = request({update(QStringLiteral("items/none"), {{QStringLiteral("v"), 1}})});
    EXPECT_EQ(codeOf(missing), docdb::codes::notFound);
    // Nothing has been committed in this test yet, so a single stray write would show here.
    EXPECT_EQ(db().lastSequence(), 0);
    // Failed, so not recorded: once the document exists the same commit applies.
    ASSERT_EQ(commit({set(QStringLiteral("items/none"), {})}).status, CommitResult::Status::Applied);
    EXPECT_EQ(db().commit(missing, allowAll).status, CommitResult::Status::Applied);
}

TEST_F(DocumentDatabaseTest, SchemaNamesArePlainIdentifiers)
{
    // A capital letter, a semicolon, a double quote and an empty name: each must be refused before
    // the name can become part of a statement.
    for (const QString &name : {QStringLiteral("Orvanel"), QStringLiteral("a;drop"), QStringLiteral("x\"y"), QString()}) {
        try {
            // The constructor itself has to throw; reaching the next line means the name was
            // accepted.
            server::DocumentDatabase bad(worker->connection, name);
            // ADD_FAILURE lets the loop go on to the remaining names, where FAIL would leave the
            // test at the first one.
            ADD_FAILURE() << "accepted " << qPrintable(name);
        } catch (const CloudError &error) {
            EXPECT_EQ(error.code(), docdb::codes::invalidArgument);
        }
    }
}
