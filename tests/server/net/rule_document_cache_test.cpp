// The fan-out's copy of the documents the rules consult: a member switched off must never
// be judged on her old record once the change log has brought the new one.
#include "server/net/rule_document_cache.h"

#include <gtest/gtest.h>

using server::Change;
using server::StoredDocument;
using server::net::RuleDocumentCache;

namespace {

const QString record = QStringLiteral("restaurants/r1/staff/ana");

docdb::Map active(bool on)
{
    return docdb::Map{{QStringLiteral("active"), docdb::Value(on)}};
}

Change changed(const QString &path, std::optional<docdb::Map> data, qint64 sequence = 1)
{
    return Change{sequence, StoredDocument{path, data ? sequence : 0, std::move(data)}};
}

bool isMemberRecord(const QString &path)
{
    return path.contains(QStringLiteral("/staff/"));
}

TEST(RuleDocumentCacheTest, AReadThatStartedBeforeAChangeIsNotKept)
{
    RuleDocumentCache cache;
    const QString restaurant = QStringLiteral("restaurants/r1");
    const quint64 before = cache.generation();
    // The log brings the deletion while a worker still holds what it read before; the cache
    // did not keep the document, so only the generation tells the read is stale.
    cache.applyChanges({changed(restaurant, std::nullopt)}, isMemberRecord);
    cache.fill(restaurant, docdb::Map{}, before);
    EXPECT_FALSE(cache.find(restaurant));

    cache.applyChanges({changed(record, active(false), 2)}, isMemberRecord);
    cache.fill(record, active(true), before);
    ASSERT_TRUE(cache.find(record));
    EXPECT_FALSE(cache.find(record)->value().value(QStringLiteral("active")).toBool());
}

TEST(RuleDocumentCacheTest, ChangesRefreshKeptDocumentsAndAddOnlyThoseThatAffectAccess)
{
    RuleDocumentCache cache;
    cache.fill(QStringLiteral("restaurants/r1"), docdb::Map{}, cache.generation());
    cache.applyChanges({changed(QStringLiteral("restaurants/r1"), std::nullopt, 2),
                        changed(QStringLiteral("restaurants/r1/room_orders/o1"), docdb::Map{}, 3),
                        changed(record, active(true), 4)},
                       isMemberRecord);
    ASSERT_TRUE(cache.find(QStringLiteral("restaurants/r1")));
    EXPECT_FALSE(cache.find(QStringLiteral("restaurants/r1"))->has_value()) << "a deletion is kept as missing";
    EXPECT_FALSE(cache.find(QStringLiteral("restaurants/r1/room_orders/o1")));
    ASSERT_TRUE(cache.find(record));
    EXPECT_TRUE(cache.find(record)->value().value(QStringLiteral("active")).toBool());

    // A read after the change is kept; a later one does not overwrite what is kept.
    cache.fill(QStringLiteral("users/ana"), docdb::Map{}, cache.generation());
    EXPECT_TRUE(cache.find(QStringLiteral("users/ana")));
    cache.fill(record, active(false), cache.generation());
    EXPECT_TRUE(cache.find(record)->value().value(QStringLiteral("active")).toBool());
}

// The feed reads the content only of what the cache wants; a document kept meanwhile from a
// read that may predate its change must not stay with that content.
TEST(RuleDocumentCacheTest, WantsWhatItKeepsOrWhatAffectsAccessAndDropsWhatChangedUnread)
{
    RuleDocumentCache cache;
    const QString restaurant = QStringLiteral("restaurants/r1");
    EXPECT_TRUE(cache.wants(record, isMemberRecord));
    EXPECT_FALSE(cache.wants(restaurant, isMemberRecord));
    cache.fill(restaurant, docdb::Map{}, cache.generation());
    EXPECT_TRUE(cache.wants(restaurant, isMemberRecord));

    cache.applyChanges({changed(record, active(true), 2)}, isMemberRecord, {restaurant});
    EXPECT_FALSE(cache.find(restaurant));
    ASSERT_TRUE(cache.find(record));
    EXPECT_TRUE(cache.find(record)->value().value(QStringLiteral("active")).toBool());
}

} // namespace
