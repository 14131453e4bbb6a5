/*
 * Writes documents and checks what core::watchDocument and core::watchQuery deliver for them.
 * decodeCount throws on a negative count, which lets a test cause a decoding failure with an
 * ordinary write. The streams answer in their own time, so each write is followed by a wait for
 * its effect.
 */
#include "access_fixture.h"

#include "core/session/document_watch.h"

#include <stdexcept>

namespace {

using testsupport::collect;
using testsupport::waitUntil;

class DocumentWatchTest : public testsupport::AccessTest {
protected:
    static int decodeCount(const docdb::Map &data)
    {
        const int count = int(data.value(QStringLiteral("count")).toInteger());
        if (count < 0)
            throw std::runtime_error("negative count");
        return count;
    }
};

TEST_F(DocumentWatchTest, AFailedDecodeIsAnErrorAndLaterSnapshotsStillCome)
{
    const QString path = QStringLiteral("restaurants/r1/settings/counter");
    put(path, {{QStringLiteral("count"), 1}});
    const auto seen = collect(core::watchDocument(
        m_database, path, [](const docdb::DocumentSnapshot &snapshot) { return decodeCount(snapshot.data); },
        docdb::ListenOptions{}));
    // Waits for 1 before -1 is written, so that the first value is seen on its own and the final
    // list can be exactly {1, 2}.
    ASSERT_TRUE(waitUntil([&] { return seen->values == QList<int>{1}; }));

    put(path, {{QStringLiteral("count"), -1}});
    ASSERT_TRUE(waitUntil([&] { return !seen->errors.isEmpty(); }));
    EXPECT_EQ(seen->errors, QStringList{QStringLiteral("negative count")});

    put(path, {{QStringLiteral("count"), 2}});
    ASSERT_TRUE(waitUntil([&] { return seen->values.size() == 2; }));
    // Nothing stands for -1 between 1 and 2: the failed decode adds no value and does not end the
    // stream.
    EXPECT_EQ(seen->values, (QList<int>{1, 2}));
}

TEST_F(DocumentWatchTest, AQueryStreamFollowsItsCollection)
{
    const QString tables = QStringLiteral("restaurants/r1/tables");
    put(tables + QStringLiteral("/t1"), {{QStringLiteral("count"), 1}});
    const auto sums = collect(core::watchQuery(m_database, docdb::Query{tables}, [](const docdb::QuerySnapshot &snapshot) {
        int sum = 0;
        for (const auto &doc : snapshot.docs)
            sum += decodeCount(doc.data);
        return sum;
    }));
    // Looks at the last sum, so an earlier result, such as 0 for a collection still empty, does no
    // harm.
    ASSERT_TRUE(waitUntil([&] { return !sums->values.isEmpty() && sums->values.last() == 1; }));

    put(tables + QStringLiteral("/t2"), {{QStringLiteral("count"), 4}});
    // 1 + 4 = 5: a snapshot holds the whole collection, not just the added document.
    ASSERT_TRUE(waitUntil([&] { return sums->values.last() == 5; }));
}

} // namespace
