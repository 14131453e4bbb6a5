/*
 * Checks how a restaurant's catalog rules are saved, fetched and watched as a single settings
 * document. Saving merges into what is stored, fetching goes from the ordinary read to the cache
 * and then to the defaults, and watching passes on both new values and read errors. Documents are
 * prepared through the inner store, and faults are set on the outer store that the repository
 * uses.
 */
#include "features/catalog/data/catalog_rules_repository.h"

#include "support/recorder.h"
#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/features/catalog/support/catalog_clock_start.h"

#include <gtest/gtest.h>

using namespace catalog;
using testsupport::Recorder;
using testsupport::runTask;

namespace {

class CatalogRulesRepositoryTest : public ::testing::Test {
protected:
    testsupport::TestStore test;
    std::shared_ptr<core::FakeClock> clock = std::make_shared<core::FakeClock>(catalogtest::kCatalogClockStart);
    CatalogRulesRepository repository{test.store, QStringLiteral("resto-1"), catalogtest::nowOf(clock)};
};

} // namespace

TEST_F(CatalogRulesRepositoryTest, SaveMergesAndLeavesOtherKeys)
{
    EXPECT_EQ(repository.documentPath(), "restaurants/resto-1/settings/catalog_rules");
    // One foreign key sits at the top level and another inside "pricing", a group that save also
    // writes. The second would be lost if groups were replaced whole and not merged key by key.
    runTask(test.store->inner().set(repository.documentPath(),
                                    docdb::Map{{"note", "garder"}, {"pricing", docdb::Map{{"legacy", 1}}}}));
    // Both values are the opposite of their defaults, so a fetch that merely returned the defaults
    // would not pass.
    const auto rules = CatalogRules::defaults.copyWith({.priceRequiredToSaveItem = true, .pieceSaleOrderingEnabled = false});
    runTask(repository.save(rules));
    EXPECT_EQ(runTask(repository.fetch()), rules);
    const auto stored = runTask(test.store->inner().getDocument(repository.documentPath(), docdb::Source::Default)).data;
    EXPECT_EQ(stored.value("note"), docdb::Value("garder"));
    EXPECT_EQ(docdb::fieldAt(stored, "pricing.legacy"), docdb::Value(1));
    EXPECT_EQ(stored.value("updatedAt"), docdb::Value("2026-03-14T19:05:33.120"));
}

TEST_F(CatalogRulesRepositoryTest, FetchGivesDefaultsOnlyWhenTheCacheCannotAnswer)
{
    // This rule is false by default, so reading true later shows that the answer came from the
    // cache.
    runTask(repository.save(CatalogRules::defaults.copyWith({.samePriceOnSiteAndTakeaway = true})));
    test.store->failDefaultReadsWith = docdb::codes::unavailable;
    EXPECT_TRUE(runTask(repository.fetch()).samePriceOnSiteAndTakeaway);
    test.store->failCacheReadsWith = docdb::codes::unavailable;
    EXPECT_EQ(runTask(repository.fetch()), CatalogRules::defaults);
    // A refused cache read is passed on. Returning defaults here would hide the refusal behind
    // rules that nobody chose.
    test.store->failCacheReadsWith = docdb::codes::permissionDenied;
    EXPECT_THROW(runTask(repository.fetch()), docdb::CloudError);
    test.store->failDefaultReadsWith = docdb::codes::permissionDenied;
    EXPECT_THROW(runTask(repository.fetch()), docdb::CloudError);
}

TEST_F(CatalogRulesRepositoryTest, WatchShowsDefaultsThenSavesThenReadErrors)
{
    Recorder<CatalogRules> rules(repository.watch());
    ASSERT_TRUE(rules.waitFor([](const CatalogRules &r) { return r == CatalogRules::defaults; }));
    runTask(repository.save(CatalogRules::defaults.copyWith({.minimumSupplementPrice = 3.5})));
    EXPECT_TRUE(rules.waitFor([](const CatalogRules &r) { return r.minimumSupplementPrice == 3.5; }));
    // Text in a numeric key makes the rules unreadable. This watch reports that as an error,
    // whereas the category list keeps its last value and counts none.
    runTask(test.store->inner().merge(repository.documentPath(),
                                      docdb::Map{{"pricing", docdb::Map{{"minimumSupplementPrice", "cher"}}}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rules.errors > 0; }, 20000));
}
