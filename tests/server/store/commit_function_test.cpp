#include "store_fixture.h"

#include <libpq-fe.h>

#include <chrono>
#include <thread>

// The commit function called as the server calls it, with the answers the server never shows
// ("changed", "holds" are planned again by DocumentDatabase): a commit of one document takes a
// shorter route through it than one of several, and both must judge alike.

using namespace storetest;
using docdb::PgParam;

namespace {

const QByteArray channel = "commit_function_test";

struct Answer {
    QString status;
    qint64 sequence = 0;
    std::optional<qint64> micros;
};

// The documents set in the store before each case: "a/live" at revision 2, "a/gone" deleted at
// revision 3 (a deleted document reads as 0), "a/none" never written.
struct JudgeCase {
    const char *name;
    const char *preconditions; // JSON, or nullptr for SQL NULL
    const char *planned;
    bool checkOnly; // datas NULL: only judged
    const char *expected;
    const char *writtenPath; // when applied: the document now at `revisionAfter`
    qint64 revisionAfter;
};

class CommitFunction : public DocumentDatabaseTest {
protected:
    Answer call(docdb::PgConnection &connection, const QByteArray &id, const char *preconditions, const char *planned,
                bool checkOnly = false, std::optional<qint64> atMicros = std::nullopt, bool estimated = false)
    {
        const QByteArray documents = datasFor(planned);
        const docdb::PgResult row = connection.exec(
            QByteArray("SELECT result_status, result_seq, result_micros FROM " + table("commit_documents")
                       + "($1, $2::jsonb, $3::jsonb, $4::jsonb, $5::jsonb, $6::bigint, $7::boolean, $8)")
                .constData(),
            {id, preconditions ? PgParam(QByteArray(preconditions)) : PgParam(), QByteArray(planned),
             checkOnly ? PgParam() : PgParam(documents), checkOnly ? PgParam() : PgParam(documents),
             atMicros ? PgParam(QByteArray::number(*atMicros)) : PgParam(), QByteArray(estimated ? "true" : "false"),
             channel});
        return Answer{row.text(0, 0), row.int64(0, 1),
                      row.isNull(0, 2) ? std::nullopt : std::optional<qint64>(row.int64(0, 2))};
    }
    Answer call(const QByteArray &id, const char *preconditions, const char *planned, bool checkOnly = false)
    {
        return call(admin(), id, preconditions, planned, checkOnly);
    }

    // One {"w": n} per planned document.
    static QByteArray datasFor(const char *planned)
    {
        QByteArray datas = "[";
        for (int i = QByteArray(planned).count("\"path\""); i > 0; --i)
            datas += QByteArray(datas.size() > 1 ? "," : "") + "{\"w\": 1}";
        return datas + ']';
    }

    // Whether the commit id is recorded as applied.
    bool recorded(const QByteArray &id)
    {
        return admin()
                   .exec(QByteArray("SELECT count(*) FROM " + table("applied_writes") + " WHERE id = $1").constData(), {id})
                   .int64(0, 0)
            == 1;
    }
    qint64 changesOf(const QByteArray &path)
    {
        return admin()
            .exec(QByteArray("SELECT count(*) FROM " + table("changes") + " WHERE path = $1").constData(), {path})
            .int64(0, 0);
    }
    qint64 lastSequence()
    {
        return admin().exec(QByteArray("SELECT coalesce(max(seq), 0) FROM " + table("changes")).constData()).int64(0, 0);
    }
    // "revision:data" as stored, "-" without a row.
    QString stored(const QString &path)
    {
        const docdb::PgResult row = admin().exec(
            QByteArray("SELECT revision || ':' || coalesce(data::text, 'null') FROM " + table("documents") + " WHERE path = $1")
                .constData(),
            {path.toUtf8()});
        return row.rows() ? row.text(0, 0) : QStringLiteral("-");
    }

    // The commit called on a connection of its own while `holder`'s transaction holds what it
    // needs; that transaction ends with `endWith` once the commit waits for it.
    Answer callBehind(docdb::PgConnection &holder, const char *endWith, const QByteArray &id, const char *preconditions,
                      const char *planned)
    {
        const auto waiting = newWorker();
        const int waitingPid = PQbackendPID(waiting->connection.raw());
        std::optional<Answer> answer;
        std::thread committing([&] {
            try {
                answer = call(waiting->connection, id, preconditions, planned);
            } catch (const docdb::CloudError &error) {
                answer = Answer{error.toText(), 0, std::nullopt};
            }
        });
        EXPECT_TRUE(waitsForALock(admin(), waitingPid)) << "the commit never waited for the other transaction";
        holder.exec(endWith);
        committing.join();
        return answer.value_or(Answer{QStringLiteral("no answer"), 0, std::nullopt});
    }

    void seed()
    {
        for (const auto &write : {set(QStringLiteral("a/live"), {}), set(QStringLiteral("a/live"), {{QStringLiteral("v"), 1}}),
                                  set(QStringLiteral("a/gone"), {}), set(QStringLiteral("a/gone"), {}),
                                  remove(QStringLiteral("a/gone"))})
            ASSERT_EQ(commit({write}).status, server::CommitResult::Status::Applied);
    }
};

class CommitFunctionJudges : public CommitFunction, public ::testing::WithParamInterface<JudgeCase> {};

} // namespace

TEST_P(CommitFunctionJudges, AsTheRowsStand)
{
    const JudgeCase &c = GetParam();
    seed();
    const qint64 sequence = lastSequence();
    const QStringList paths{QStringLiteral("a/live"), QStringLiteral("a/gone"), QStringLiteral("a/none")};
    QStringList before;
    for (const auto &path : paths)
        before.append(stored(path));

    const QByteArray id = QByteArray("judged-") + c.name;
    const Answer answer = call(id, c.preconditions, c.planned, c.checkOnly);
    EXPECT_EQ(answer.status, QString::fromLatin1(c.expected));

    if (answer.status == QLatin1String("applied")) {
        const qint64 written = QByteArray(c.planned).count("\"path\"");
        EXPECT_EQ(answer.sequence, sequence + written);
        EXPECT_EQ(lastSequence(), sequence + written);
        EXPECT_EQ(stored(QString::fromLatin1(c.writtenPath)), QStringLiteral("%1:{\"w\": 1}").arg(c.revisionAfter));
        // Every write of the seeded documents logged one change, as this one did.
        EXPECT_EQ(changesOf(c.writtenPath), c.revisionAfter);
        EXPECT_TRUE(recorded(id));
        // Sent again: answered with the time it took effect, nothing written twice.
        const Answer again = call(id, c.preconditions, c.planned, c.checkOnly);
        EXPECT_EQ(again.status, QStringLiteral("again"));
        EXPECT_EQ(again.sequence, answer.sequence);
        EXPECT_EQ(again.micros, answer.micros);
        EXPECT_EQ(lastSequence(), sequence + written);
    } else {
        // Refused or only judged: nothing written, not even its id.
        EXPECT_EQ(answer.sequence, 0);
        EXPECT_EQ(answer.micros, std::nullopt);
        EXPECT_EQ(lastSequence(), sequence);
        EXPECT_FALSE(recorded(id));
        for (qsizetype i = 0; i < paths.size(); ++i)
            EXPECT_EQ(stored(paths[i]), before[i]) << qPrintable(paths[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommitFunctionJudges,
    ::testing::Values(
        // One document, required at the revision read.
        JudgeCase{"holds", R"([{"path": "a/live", "rev": 2}])", R"([{"path": "a/live", "rev": 2}])", false, "applied", "a/live", 3},
        JudgeCase{"stale", R"([{"path": "a/live", "rev": 1}])", R"([{"path": "a/live", "rev": 2}])", false, "conflict", "", 0},
        JudgeCase{"mustNotExistButExists", R"([{"path": "a/live", "rev": 0}])", R"([{"path": "a/live", "rev": 2}])", false, "conflict", "", 0},
        JudgeCase{"plannedFromAnOlderRow", "[]", R"([{"path": "a/live", "rev": 1}])", false, "changed", "", 0},
        JudgeCase{"noPreconditionsAtAll", nullptr, R"([{"path": "a/live", "rev": 2}])", false, "applied", "a/live", 3},
        JudgeCase{"checkOnly", R"([{"path": "a/live", "rev": 2}])", R"([{"path": "a/live", "rev": 2}])", true, "holds", "", 0},
        JudgeCase{"checkOnlyMoved", "[]", R"([{"path": "a/live", "rev": 3}])", true, "changed", "", 0},
        // A deleted document keeps its revision count, yet reads as missing.
        JudgeCase{"deletedMustNotExist", R"([{"path": "a/gone", "rev": 0}])", R"([{"path": "a/gone", "rev": 3}])", false, "applied", "a/gone", 4},
        JudgeCase{"deletedAtItsCount", R"([{"path": "a/gone", "rev": 3}])", R"([{"path": "a/gone", "rev": 3}])", false, "conflict", "", 0},
        JudgeCase{"deletedPlannedAsNoRow", "[]", R"([{"path": "a/gone", "rev": 0}])", false, "changed", "", 0},
        // No row at all.
        JudgeCase{"missingMustNotExist", R"([{"path": "a/none", "rev": 0}])", R"([{"path": "a/none", "rev": 0}])", false, "applied", "a/none", 1},
        JudgeCase{"missingRequired", R"([{"path": "a/none", "rev": 1}])", R"([{"path": "a/none", "rev": 0}])", false, "conflict", "", 0},
        JudgeCase{"missingPlannedAsARow", "[]", R"([{"path": "a/none", "rev": 2}])", false, "changed", "", 0},
        // A precondition on another document than the one written.
        JudgeCase{"otherHolds", R"([{"path": "a/none", "rev": 0}])", R"([{"path": "a/live", "rev": 2}])", false, "applied", "a/live", 3},
        JudgeCase{"otherStale", R"([{"path": "a/live", "rev": 1}])", R"([{"path": "a/none", "rev": 0}])", false, "conflict", "", 0},
        JudgeCase{"otherDeleted", R"([{"path": "a/gone", "rev": 3}])", R"([{"path": "a/live", "rev": 2}])", false, "conflict", "", 0},
        // The one document required twice, once at a stale revision.
        JudgeCase{"requiredTwice", R"([{"path": "a/live", "rev": 2}, {"path": "a/live", "rev": 1}])",
                  R"([{"path": "a/live", "rev": 2}])", false, "conflict", "", 0},
        // Several documents.
        JudgeCase{"severalHold", R"([{"path": "a/live", "rev": 2}])",
                  R"([{"path": "a/live", "rev": 2}, {"path": "a/none", "rev": 0}])", false, "applied", "a/none", 1},
        JudgeCase{"severalOneMoved", "[]", R"([{"path": "a/none", "rev": 0}, {"path": "a/gone", "rev": 2}])", false,
                  "changed", "", 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CommitFunction, RefusesATimeAheadOfItsClock)
{
    seed();
    const qint64 ahead = databaseClock(admin()) + 60'000'000;
    const Answer estimated = call(admin(), "ahead", R"([{"path": "a/live", "rev": 2}])", R"([{"path": "a/live", "rev": 2}])",
                                  false, ahead, true);
    EXPECT_EQ(estimated.status, QStringLiteral("clock"));
    EXPECT_FALSE(recorded("ahead"));
    EXPECT_EQ(stored(QStringLiteral("a/live")), QStringLiteral("2:{\"v\": 1}"));
    // A time the caller read from the database is taken as it is.
    const Answer read = call(admin(), "ahead", R"([{"path": "a/live", "rev": 2}])", R"([{"path": "a/live", "rev": 2}])",
                             false, ahead, false);
    EXPECT_EQ(read.status, QStringLiteral("applied"));
    EXPECT_EQ(read.micros, ahead);
}

// Another commit creates the document and has not ended yet: a commit that finds no row waits
// for it on the document's path and judges again what it then finds.
struct RaceCase {
    const char *name;
    const char *preconditions;
    const char *planned;
    bool sameId; // the creator's own commit sent again
    const char *expected;
};

class CommitFunctionRace : public CommitFunction, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(CommitFunctionRace, JudgesARowCreatedMeanwhile)
{
    const RaceCase &c = GetParam();
    const auto creator = newWorker();
    creator->connection.exec("BEGIN");
    const Answer created = call(creator->connection, "creator", R"([{"path": "a/new", "rev": 0}])",
                                R"([{"path": "a/new", "rev": 0}])");
    ASSERT_EQ(created.status, QStringLiteral("applied"));

    const QByteArray id = c.sameId ? QByteArray("creator") : QByteArray("waiting");
    const Answer answer = callBehind(creator->connection, "COMMIT", id, c.preconditions, c.planned);

    EXPECT_EQ(answer.status, QString::fromLatin1(c.expected));
    EXPECT_EQ(stored(QStringLiteral("a/new")), QStringLiteral("1:{\"w\": 1}"));
    EXPECT_EQ(lastSequence(), created.sequence);
    if (c.sameId)
        EXPECT_EQ(answer.micros, created.micros);
    else
        EXPECT_FALSE(recorded("waiting"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommitFunctionRace,
    ::testing::Values(
        RaceCase{"mustNotExist", R"([{"path": "a/new", "rev": 0}])", R"([{"path": "a/new", "rev": 0}])", false, "conflict"},
        RaceCase{"plainWrite", "[]", R"([{"path": "a/new", "rev": 0}])", false, "changed"},
        RaceCase{"requiredByAnother", R"([{"path": "a/new", "rev": 0}])", R"([{"path": "a/other", "rev": 0}])", false,
                 "conflict"},
        RaceCase{"withAnotherDocument", "[]", R"([{"path": "a/new", "rev": 0}, {"path": "a/other", "rev": 0}])", false,
                 "changed"},
        RaceCase{"sentAgain", R"([{"path": "a/new", "rev": 0}])", R"([{"path": "a/new", "rev": 0}])", true, "again"}),
    [](const auto &info) { return std::string(info.param.name); });

// Another commit writes the existing document and has not ended yet: a commit of that document
// waits for its row and judges what it then finds, as stored by the other or left as it was.
struct RowRaceCase {
    const char *name;
    const char *preconditions;
    const char *endWith; // how the other transaction ends
    const char *expected;
};

class CommitFunctionRowRace : public CommitFunction, public ::testing::WithParamInterface<RowRaceCase> {};

TEST_P(CommitFunctionRowRace, JudgesTheRowItWaitedFor)
{
    const RowRaceCase &c = GetParam();
    seed();
    const char *planned = R"([{"path": "a/live", "rev": 2}])";
    const auto writer = newWorker();
    writer->connection.exec("BEGIN");
    ASSERT_EQ(call(writer->connection, "writer", R"([{"path": "a/live", "rev": 2}])", planned).status,
              QStringLiteral("applied"));

    const Answer answer = callBehind(writer->connection, c.endWith, "waiting", c.preconditions, planned);
    EXPECT_EQ(answer.status, QString::fromLatin1(c.expected));
    // Written once, by one of the two.
    EXPECT_EQ(stored(QStringLiteral("a/live")), QStringLiteral("3:{\"w\": 1}"));
    EXPECT_EQ(changesOf("a/live"), 3);
    EXPECT_EQ(recorded("waiting"), answer.status == QLatin1String("applied"));
    EXPECT_EQ(recorded("writer"), QByteArray(c.endWith) == "COMMIT");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommitFunctionRowRace,
    ::testing::Values(RowRaceCase{"required", R"([{"path": "a/live", "rev": 2}])", "COMMIT", "conflict"},
                      RowRaceCase{"plainWrite", "[]", "COMMIT", "changed"},
                      RowRaceCase{"noPreconditions", nullptr, "COMMIT", "changed"},
                      RowRaceCase{"otherRolledBack", R"([{"path": "a/live", "rev": 2}])", "ROLLBACK", "applied"}),
    [](const auto &info) { return std::string(info.param.name); });
