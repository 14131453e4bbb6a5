/*
 * Checks a table of documents kept by path under two limits, a count and a total of bytes. Tests
 * fill it with remember and look at it through find, count or bytes, with a new table for each
 * case. A find counts as a use, so a lookup changes which entry is dropped next and the order of
 * the checks matters.
 */
#include "platform/docdb/remote/remembered_documents.h"

#include <gtest/gtest.h>

using docdb::Map;
using docdb::Value;
using docdb::remote::RememberedDocuments;
using docdb::wire::WireDocument;

namespace {

WireDocument document(const QString &path, qint64 revision, int payloadChars = 1)
{
    return WireDocument{path, revision, Map{{"text", Value(QString(payloadChars, QLatin1Char('x')))}}};
}

// Empty means the path is not remembered at all; a remembered deletion still gives a revision, 0
// in these tests.
std::optional<qint64> revisionOf(RememberedDocuments &table, const QString &path)
{
    const auto found = table.find(path);
    return found ? std::optional(found->revision) : std::nullopt;
}

TEST(RememberedDocuments, TheLeastRecentlyUsedGoFirstWhenTheCountIsReached)
{
    RememberedDocuments table(3, 1 << 20);
    table.remember(document("t/a", 1));
    table.remember(document("t/b", 1));
    table.remember(document("t/c", 1));
    ASSERT_TRUE(table.find("t/a")); // used: b is now the oldest
    table.remember(document("t/d", 1));
    EXPECT_EQ(table.count(), 3);
    EXPECT_FALSE(table.find("t/b"));
    EXPECT_TRUE(table.find("t/a") && table.find("t/c") && table.find("t/d"));
}

TEST(RememberedDocuments, LargeDocumentsPushOutOlderOnesAndOneTooLargeIsNotKept)
{
    RememberedDocuments table(100, 20'000);
    table.remember(document("t/a", 1, 4000));
    table.remember(document("t/b", 1, 4000));
    EXPECT_EQ(table.count(), 2);
    table.remember(document("t/c", 1, 4000)); // about 8 KB each: a goes
    EXPECT_FALSE(table.find("t/a"));
    EXPECT_TRUE(table.find("t/b") && table.find("t/c"));
    EXPECT_LE(table.bytes(), 20'000);
    // 50,000 two-byte characters take about 100,000 bytes, five times the limit, so dropping every
    // other entry would not make room.
    table.remember(document("t/huge", 1, 50'000));
    EXPECT_FALSE(table.find("t/huge"));
    EXPECT_LE(table.bytes(), 20'000);
}

TEST(RememberedDocuments, AnOlderCopyDoesNotReplaceANewerOneButADeletionDoes)
{
    RememberedDocuments table;
    table.remember(document("t/a", 5));
    table.remember(document("t/a", 4)); // a push sent before the commit that answered 5
    EXPECT_EQ(revisionOf(table, "t/a"), 5);
    table.remember(document("t/a", 6));
    EXPECT_EQ(revisionOf(table, "t/a"), 6);
    // Revision 0 is below the 6 held, yet it wins because it carries no data. The entry stays as a
    // known absence until forget removes it.
    table.remember(WireDocument{"t/a", 0, std::nullopt});
    EXPECT_EQ(revisionOf(table, "t/a"), 0);
    EXPECT_FALSE(table.find("t/a")->data);
    table.forget("t/a");
    EXPECT_FALSE(table.find("t/a"));
    EXPECT_EQ(table.bytes(), 0);
}

// A large field shared with an earlier copy counts as much as when it was measured, and one
// changed since is measured again.
TEST(RememberedDocuments, SharedLargeFieldsCountTheSameAsFreshOnes)
{
    docdb::Array lines;
    for (int i = 0; i < 200; ++i)
        lines.append(Map{{"id", Value(QStringLiteral("line-%1").arg(i))}, {"qty", Value(i)}});
    // Captures lines by reference, so a session built after the append below holds 201 lines, not
    // 200.
    const auto session = [&](int covers) { return Map{{"covers", Value(covers)}, {"lines", lines}}; };
    const auto bytesOf = [](const QList<WireDocument> &documents) {
        RememberedDocuments table;
        table.remember(documents);
        return table.bytes();
    };
    const qint64 one = bytesOf({{"t/a", 1, session(1)}});
    EXPECT_GT(one, 4 * 1024);
    // The same lines again, under another path, then again under the first one.
    EXPECT_EQ(bytesOf({{"t/a", 1, session(1)}, {"t/b", 1, session(2)}, {"t/a", 2, session(3)}}), 2 * one);
    const docdb::Array before = lines;
    lines.append(Map{{"id", Value(QStringLiteral("one more"))}});
    const qint64 grown = bytesOf({{"t/a", 1, session(1)}});
    EXPECT_GT(grown, one);
    // Revision 2 replaces the 200-line copy, so the total must equal a fresh measure of 201 lines:
    // reusing the old array's size would fall short, and counting both copies would exceed it.
    EXPECT_EQ(bytesOf({{"t/a", 1, Map{{"covers", Value(1)}, {"lines", before}}}, {"t/a", 2, session(1)}}), grown);
}

} // namespace
