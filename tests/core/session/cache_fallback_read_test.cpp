/*
 * Runs core::readWithCacheFallback against a store that can be told to fail reads of one path from
 * one source. A table pairs error codes with whether a second read is expected, and the error text
 * together with the read count tells the two outcomes apart. The last part makes both sources
 * fail.
 */
#include "access_fixture.h"

#include "core/session/cache_fallback_read.h"

namespace {

using testsupport::runTask;

class CacheFallbackReadTest : public testsupport::AccessTest {};

TEST_F(CacheFallbackReadTest, OnlyConnectivityCodesFallBackToOneCacheRead)
{
    const QString path = QStringLiteral("restaurants/r1/settings/printers");
    put(path, {{QStringLiteral("copies"), 2}});
    struct Case {
        QString code;
        bool fallsBack;
    };
    const QList<Case> cases = {{docdb::codes::unavailable, true},       {docdb::codes::failedPrecondition, true},
                               {docdb::codes::deadlineExceeded, true},  {docdb::codes::aborted, true},
                               {docdb::codes::permissionDenied, false}, {docdb::codes::notFound, false},
                               {docdb::codes::internal, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // A new wrapper for each case, so that neither the planted failure nor the read count
        // carries over to the next code.
        testsupport::FaultyDocumentStore store(m_database);
        store.failReads(path, docdb::Source::Default, docdb::CloudError::store(c.code, QStringLiteral("down")));
        const QString outcome = testsupport::errorText([&] {
            const auto snapshot = runTask(core::readWithCacheFallback(store, path));
            EXPECT_EQ(snapshot.data.value(QStringLiteral("copies")), docdb::Value(2));
        });
        EXPECT_EQ(outcome, c.fallsBack ? QStringLiteral("no error") : QStringLiteral("[cloud_firestore/%1] down").arg(c.code));
        // Two reads are the failed default one plus the cache one; a count of 1 shows the error
        // was passed on without a second try.
        EXPECT_EQ(store.readsUnder(path), c.fallsBack ? 2 : 1);
    }

    // The cache's own answer stands, failure included.
    testsupport::FaultyDocumentStore store(m_database);
    // Both failures carry the same code, so the message has to show which one is reported: "cold"
    // from the cache, not "down".
    store.failReads(path, docdb::Source::Default, docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("down")));
    store.failReads(path, docdb::Source::Cache, docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("cold")));
    EXPECT_EQ(testsupport::errorText([&] { runTask(core::readWithCacheFallback(store, path)); }),
              QStringLiteral("[cloud_firestore/unavailable] cold"));
}

} // namespace
