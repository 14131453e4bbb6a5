/*
 * Checks a catalog repository against a test store, with a fake clock fixing the times. Writes go
 * through the repository, while the fixture's helpers reach the store beneath it, so a test can
 * tell what a list shows from what is really stored. A write first appears as a pending copy laid
 * over the stored data, and is then either confirmed by the store or withdrawn on failure. Tests
 * that look at the pending stage hold the commits, start a write, check the lists, release the
 * commits and then run the task to its end. Others cover ordering, moves, cache fallback and
 * unreadable documents.
 */
#include "features/catalog/data/catalog_overlay.h"
#include "features/catalog/data/catalog_repository.h"
#include "features/catalog/domain/catalog_read_error.h"

#include "support/drain_events.h"
#include "support/recorder.h"
#include "support/run_task.h"
#include "support/test_store.h"
#include "tests/features/catalog/support/catalog_clock_start.h"

#include <gtest/gtest.h>

using namespace catalog;
using testsupport::Recorder;
using testsupport::runTask;

namespace {

// The id here has no spaces although the fixture passes " resto-1 " to the repository, so the
// lookups under this path also check that the repository trims the id.
const QString categoriesPath = QStringLiteral("restaurants/resto-1/catalog_categories");

// Leaves the id and updatedAt unset. A test that depends on which copy is newer has to set
// updatedAt itself through copyWith.
CatalogCategory category(const QString &name, int displayOrder = 0, bool customOrder = false)
{
    CatalogCategory c;
    c.name = name;
    c.displayOrder = displayOrder;
    c.hasCustomOrder = customOrder;
    c.printerRoles = {QStringLiteral("bar")};
    return c;
}

QStringList namesOf(const QList<CatalogCategory> &categories)
{
    QStringList names;
    for (const auto &c : categories)
        names << c.name;
    return names;
}

// Members are built in the order they are declared. The repository takes both the store and the
// clock, so it has to stay below them.
class CatalogRepositoryTest : public ::testing::Test {
protected:
    testsupport::TestStore test;
    std::shared_ptr<core::FakeClock> clock = std::make_shared<core::FakeClock>(catalogtest::kCatalogClockStart);
    // The same object as test.store. Flags set on it, such as holdCommits or failCommitsWith, act
    // on the repository's calls, whereas calls through inner() go around them.
    std::shared_ptr<testsupport::FaultyDocumentStore> store = test.store;
    CatalogRepository repository{store, QStringLiteral(" resto-1 "), catalogtest::nowOf(clock)};

    // Another device's write, straight into the store.
    void storeDocument(const QString &path, const docdb::Map &data)
    {
        runTask(store->inner().set(path, data));
    }
    // Reads beneath the fault layer, so it shows what was committed, without pending copies and
    // whatever failures a test has switched on.
    docdb::DocumentSnapshot storedDocument(const QString &path)
    {
        return runTask(store->inner().getDocument(path, docdb::Source::Default));
    }
    // Creates the categories one after another, then returns them as fetched, with the ids they
    // were given. The list comes back in the repository's own order, by name here, so callers pass
    // names already in alphabetical order when they rely on first() or an index.
    QList<CatalogCategory> createCategories(const QStringList &names)
    {
        for (const auto &name : names)
            runTask(repository.createCategory(category(name)));
        return runTask(repository.fetchCategories());
    }
};

} // namespace

TEST_F(CatalogRepositoryTest, CreationShowsAtOnceThenGivesWayToTheStoredCopy)
{
    Recorder<QList<CatalogCategory>> list(repository.watchCategories());
    // The first value has to arrive before commits are held, so that the next change seen comes
    // from the creation and not from the initial load.
    ASSERT_TRUE(list.waitForValue());

    // With commits held the store receives nothing, so a "Boissons" in the list can come from the
    // pending copy alone. The direct query below confirms that the collection is still empty.
    store->holdCommits = true;
    auto creation = repository.createCategory(category(QStringLiteral("Boissons")).copyWith({.updatedAt = clock->now()}));
    ASSERT_TRUE(list.waitFor([](const auto &categories) { return namesOf(categories) == QStringList{"Boissons"}; }));
    docdb::Query query;
    query.collectionPath = categoriesPath;
    EXPECT_TRUE(runTask(store->inner().getQuery(query, docdb::Source::Default)).docs.isEmpty());

    // The hold is lifted before the task is run to its end, since the creation cannot finish while
    // its commit is held.
    store->holdCommits = false;
    runTask(std::move(creation));
    const QString id = list.values.last().first().id;
    EXPECT_EQ(id.size(), 20);
    const auto stored = storedDocument(categoriesPath + "/" + id);
    ASSERT_TRUE(stored.exists);
    EXPECT_EQ(stored.data.value("name").toString(), "Boissons");
    EXPECT_EQ(stored.data.value("updatedAt"), docdb::Value("2026-03-14T19:05:33.120"));

    // The stored copy with the same time retired the pending one, so an older
    // copy from another device is now shown.
    ASSERT_TRUE(runTask(repository.fetchCategories()).size() == 1);
    // Dated 19:04:33.120, one minute before the created copy. A pending copy still in place would
    // beat this older one and "Boissons" would stay, so seeing "Softs" proves that it is gone.
    auto older = category(QStringLiteral("Softs")).copyWith({.updatedAt = clock->now().addSecs(-60)});
    storeDocument(categoriesPath + "/" + id, older.toMap());
    EXPECT_TRUE(list.waitFor([](const auto &categories) { return namesOf(categories) == QStringList{"Softs"}; }));
}

TEST_F(CatalogRepositoryTest, PendingCopyStaysWhileTheStoredOneIsOlder)
{
    // Dated 19:05:33.120 and built without an id. The document name "c1" supplies the id on
    // reading, which is why the update below has to set it explicitly.
    auto stored = category(QStringLiteral("Boissons")).copyWith({.updatedAt = clock->now()});
    storeDocument(categoriesPath + "/c1", stored.toMap());
    Recorder<QList<CatalogCategory>> list(repository.watchCategories());
    ASSERT_TRUE(list.waitFor([](const auto &c) { return c.size() == 1; }));

    store->holdCommits = true;
    // One second makes the update strictly newer, 19:05:34.120 against 19:05:33.120. With equal
    // times the stored copy would win and the pending one would not be shown.
    clock->advance(std::chrono::seconds(1));
    auto update = repository.updateCategory(stored.copyWith({.id = "c1", .name = "Softs", .updatedAt = clock->now()}));
    ASSERT_TRUE(list.waitFor([](const auto &c) { return namesOf(c) == QStringList{"Softs"}; }));
    // Another device rewrites the older copy: the pending one is still shown.
    storeDocument(categoriesPath + "/c1", stored.copyWith({.name = "Jus"}).toMap());
    // One-off reads apply the pending copy as well: the store now holds "Jus" at 19:05:33.120, and
    // the fetch still answers "Softs".
    EXPECT_EQ(namesOf(runTask(repository.fetchCategories())), QStringList{"Softs"});
    store->holdCommits = false;
    runTask(std::move(update));
    // The released update lands on top of the "Jus" written in the meantime.
    EXPECT_EQ(storedDocument(categoriesPath + "/c1").data.value("name").toString(), "Softs");
}

TEST_F(CatalogRepositoryTest, FailedWritesAreTakenBackFromTheLists)
{
    Recorder<QList<CatalogCategory>> list(repository.watchCategories());
    ASSERT_TRUE(list.waitForValue());
    // Holding and failing are combined so that the refusal comes after the pending copy has been
    // seen. Without the hold, the category might be withdrawn before the list had shown it.
    store->holdCommits = true;
    store->failCommitsWith = docdb::codes::permissionDenied;
    auto creation = repository.createCategory(category(QStringLiteral("Boissons")));
    ASSERT_TRUE(list.waitFor([](const auto &c) { return c.size() == 1; }));
    store->holdCommits = false;
    // The caller gets the store's error through the task, and the list drops the category as well.
    // Both have to happen, or the screen would go on showing something that was never saved.
    EXPECT_THROW(runTask(std::move(creation)), docdb::CloudError);
    EXPECT_TRUE(list.waitFor([](const auto &c) { return c.isEmpty(); }));
    EXPECT_TRUE(runTask(repository.fetchCategories()).isEmpty());
}

// A pending copy without a time loses to any stored one, and a dated pending copy beats an undated
// stored one. Equal times go to the stored copy, which is how a confirmed write replaces its own
// pending copy; one second older loses and one millisecond newer wins.
TEST(CatalogOverlayTimestamps, StoredCopyWinsUnlessStrictlyOlder)
{
    const QDateTime t(QDate(2026, 3, 14), QTime(19, 5, 33));
    const struct {
        std::optional<QDateTime> pending;
        std::optional<QDateTime> stored;
        bool storedWins;
    } cases[] = {
        {std::nullopt, t, true},   {std::nullopt, std::nullopt, true}, {t, std::nullopt, false},
        {t, t.addSecs(-1), false}, {t, t, true},                       {t, t.addMSecs(1), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CatalogOverlay::remoteTimestampWins(c.pending, c.stored), c.storedWins);
}

TEST_F(CatalogRepositoryTest, SoftDeletionHidesTheCategoryBeforeTheStoreHasIt)
{
    const auto created = createCategories({"Boissons", "Desserts"});
    const auto boissons = created.first();
    Recorder<QList<CatalogCategory>> list(repository.watchCategories());
    Recorder<std::optional<CatalogCategory>> one(repository.watchCategory(boissons.id));
    // The category must be seen present first. Otherwise the empty value awaited after the
    // deletion could be one sent before the document had loaded.
    ASSERT_TRUE(one.waitFor([](const auto &c) { return c.has_value(); }));

    store->holdCommits = true;
    auto deletion = repository.softDeleteCategory(boissons.id, QStringLiteral("Alice"));
    EXPECT_TRUE(list.waitFor([](const auto &c) { return namesOf(c) == QStringList{"Desserts"}; }));
    EXPECT_TRUE(one.waitFor([](const auto &c) { return !c.has_value(); }));
    EXPECT_EQ(namesOf(runTask(repository.fetchCategories())), QStringList{"Desserts"});
    // The stored flag is still false while the list, the single watch and the fetch already leave
    // the category out, so all three take the pending deletion into account.
    EXPECT_EQ(storedDocument(categoriesPath + "/" + boissons.id).data.value("isDeleted"), docdb::Value(false));

    store->holdCommits = false;
    runTask(std::move(deletion));
    // A soft deletion keeps the document and marks it with a flag, an author and the clock's time.
    // The fetch below then has to filter it out by its stored content.
    const auto stored = storedDocument(categoriesPath + "/" + boissons.id).data;
    EXPECT_EQ(stored.value("isDeleted"), docdb::Value(true));
    EXPECT_EQ(stored.value("deletedBy"), docdb::Value("Alice"));
    EXPECT_EQ(stored.value("deletedAt"), docdb::Value("2026-03-14T19:05:33.120"));
    EXPECT_EQ(namesOf(runTask(repository.fetchCategories())), QStringList{"Desserts"});
}

TEST_F(CatalogRepositoryTest, WatchingAMissingCategoryGivesNothing)
{
    Recorder<std::optional<CatalogCategory>> one(repository.watchCategory(QStringLiteral("absent")));
    // A missing document still produces a value, an empty one, so a watcher can tell "not there"
    // from "not loaded yet".
    ASSERT_TRUE(one.waitForValue());
    EXPECT_FALSE(one.values.last().has_value());
    EXPECT_TRUE(runTask(repository.fetchItems(QStringLiteral("absent"))).isEmpty());
}

TEST_F(CatalogRepositoryTest, DisplayOrderIsWrittenAsOneBatch)
{
    auto categories = createCategories({"A", "B", "C"});
    // Reversed to C, B, A so that the saved order differs from the order by name. Otherwise a save
    // that did nothing could pass the final check.
    std::reverse(categories.begin(), categories.end());
    clock->advance(std::chrono::seconds(5));
    runTask(repository.saveDisplayOrder(categories));
    // The position in the list becomes displayOrder: C gets 0, B gets 1 and A gets 2. Each also
    // gets hasCustomOrder and the time of the save, 19:05:33.120 plus five seconds.
    for (int i = 0; i < 3; ++i) {
        const auto stored = storedDocument(categoriesPath + "/" + categories[i].id).data;
        EXPECT_EQ(stored.value("displayOrder"), docdb::Value(i));
        EXPECT_EQ(stored.value("hasCustomOrder"), docdb::Value(true));
        EXPECT_EQ(stored.value("updatedAt"), docdb::Value("2026-03-14T19:05:38.120"));
    }
    EXPECT_EQ(namesOf(runTask(repository.fetchCategories())), (QStringList{"C", "B", "A"}));

    Recorder<QList<CatalogCategory>> list(repository.watchCategories());
    ASSERT_TRUE(list.waitForValue());
    // Commits fail from here on, while reads still work, so the fetch below can supply the list to
    // reverse.
    store->failCommitsWith = docdb::codes::unavailable;
    clock->advance(std::chrono::seconds(5));
    auto original = runTask(repository.fetchCategories());
    // Back to A, B, C, which would give C position 2 if it were saved. After the failure C must
    // still be stored at 0 and the list must still read C, B, A.
    std::reverse(original.begin(), original.end());
    EXPECT_THROW(runTask(repository.saveDisplayOrder(original)), docdb::CloudError);
    EXPECT_TRUE(list.waitFor([](const auto &c) { return namesOf(c) == QStringList{"C", "B", "A"}; }));
    EXPECT_EQ(storedDocument(categoriesPath + "/" + categories[0].id).data.value("displayOrder"), docdb::Value(0));
}

// Without a custom order, names are compared ignoring case and by character code, so "Zoo" comes
// before "Zèbre" because "è" has a higher code than "o". The displayOrder values are ignored.
TEST(CatalogSorting, NamesWithoutLocaleThenManualOrder)
{
    const auto sorted = CatalogRepository::sortCategories(
        {category("boissons", 0), category("Zèbre", 1), category("Apéritifs", 2), category("Zoo", 3), category("Desserts", 4)});
    EXPECT_EQ(namesOf(sorted), (QStringList{"Apéritifs", "boissons", "Desserts", "Zoo", "Zèbre"}));

    // One category with a custom order is enough to sort the whole list by displayOrder.
    // "Apéritifs" and "Desserts" share position 1 and fall back to their names.
    const auto custom = CatalogRepository::sortCategories(
        {category("boissons", 2), category("Apéritifs", 1, true), category("Desserts", 1), category("Entrées", 0)});
    EXPECT_EQ(namesOf(custom), (QStringList{"Entrées", "Apéritifs", "Desserts", "boissons"}));
}

TEST_F(CatalogRepositoryTest, MovedArticleKeepsItsIdAndLeavesItsFormerCategory)
{
    const auto created = createCategories({"Boissons", "Softs"});
    const QString from = created[0].id;
    const QString to = created[1].id;
    CatalogItem item;
    item.categoryId = from;
    item.name = QStringLiteral("Cola");
    runTask(repository.createItem(item));
    // The article was created without an id, so it is read back to learn the one it was given. The
    // move must keep that id.
    const auto original = runTask(repository.fetchItems(from)).first();

    Recorder<QList<CatalogItem>> fromList(repository.watchItems(from));
    Recorder<QList<CatalogItem>> toList(repository.watchItems(to));
    // The article has to be visible in its former category first, or the empty list expected after
    // the move could simply be one that had not loaded.
    ASSERT_TRUE(fromList.waitFor([](const auto &items) { return items.size() == 1; }));
    // With the commit held, one list losing the article and the other gaining it are both the work
    // of pending changes.
    store->holdCommits = true;
    auto move = repository.moveItem(from, original.copyWith({.categoryId = to}));
    EXPECT_TRUE(fromList.waitFor([](const auto &items) { return items.isEmpty(); }));
    EXPECT_TRUE(toList.waitFor([&](const auto &items) { return items.size() == 1 && items[0].id == original.id; }));
    store->holdCommits = false;
    runTask(std::move(move));

    // The category is part of the document's path, so a move writes a document under the new
    // category and deletes the former one. The categoryId field has to follow the path.
    EXPECT_FALSE(storedDocument(categoriesPath + "/" + from + "/items/" + original.id).exists);
    const auto moved = storedDocument(categoriesPath + "/" + to + "/items/" + original.id);
    ASSERT_TRUE(moved.exists);
    EXPECT_EQ(moved.data.value("categoryId").toString(), to);

    // A move to the same category rewrites the article instead of deleting it.
    runTask(repository.moveItem(to, original.copyWith({.categoryId = to, .name = "Cola zéro"})));
    EXPECT_EQ(storedDocument(categoriesPath + "/" + to + "/items/" + original.id).data.value("name").toString(),
              "Cola zéro");
}

TEST_F(CatalogRepositoryTest, ArticlesReorderAsOneBatch)
{
    const QString categoryId = createCategories({"Boissons"}).first().id;
    for (const auto *name : {"Cola", "Eau", "Jus"}) {
        CatalogItem item;
        item.categoryId = categoryId;
        item.name = QString::fromUtf8(name);
        runTask(repository.createItem(item));
    }
    auto items = runTask(repository.fetchItems(categoryId));
    // Turns Cola, Eau, Jus into Eau, Jus, Cola, so each article changes position and Cola ends at
    // index 2.
    std::rotate(items.begin(), items.begin() + 1, items.end());
    runTask(repository.saveItemsDisplayOrder(categoryId, items));
    QStringList names;
    for (const auto &item : runTask(repository.fetchItems(categoryId)))
        names << item.name;
    EXPECT_EQ(names, (QStringList{"Eau", "Jus", "Cola"}));
    const auto stored = storedDocument(categoriesPath + "/" + categoryId + "/items/" + items[2].id).data;
    EXPECT_EQ(stored.value("displayOrder"), docdb::Value(2));
    // Reordering must leave the article's other fields alone; the name is checked as an example.
    EXPECT_EQ(stored.value("name").toString(), "Cola");
}

TEST_F(CatalogRepositoryTest, OneOffReadsFallBackToTheCacheOnlyForTransientCodes)
{
    createCategories({"Boissons"});
    const struct {
        QString code;
        bool fallsBack;
    } cases[] = {
        {docdb::codes::unavailable, true},       {docdb::codes::deadlineExceeded, true},
        {docdb::codes::failedPrecondition, true}, {docdb::codes::aborted, true},
        {docdb::codes::permissionDenied, false},  {docdb::codes::notFound, false},
    };
    for (const auto &c : cases) {
        // This fails ordinary reads and leaves cache reads working. An answer therefore has to
        // come from the cache, and an exception means that the code was not treated as transient.
        store->failDefaultReadsWith = c.code;
        if (c.fallsBack)
            EXPECT_EQ(namesOf(runTask(repository.fetchCategories())), QStringList{"Boissons"}) << c.code.toStdString();
        else
            EXPECT_THROW(runTask(repository.fetchCategories()), docdb::CloudError) << c.code.toStdString();
    }
    store->failCacheReadsWith = docdb::codes::unavailable;
    // The loop ends on notFound, so a transient code is set again. With the cache failing too, the
    // error has to reach the caller and not turn into an empty list.
    store->failDefaultReadsWith = docdb::codes::unavailable;
    EXPECT_THROW(runTask(repository.fetchCategories()), docdb::CloudError);
}

TEST_F(CatalogRepositoryTest, UnreadableDocumentFailsTheReadButTheListKeepsItsValue)
{
    createCategories({"Boissons"});
    Recorder<QList<CatalogCategory>> list(repository.watchCategories());
    ASSERT_TRUE(list.waitFor([](const auto &c) { return c.size() == 1; }));
    // The VAT rate is stored as text, and a numeric key holding text makes the whole document
    // unreadable.
    storeDocument(categoriesPath + "/broken", docdb::Map{{"name", "Cassé"}, {"vatOnSite", "10"}});
    EXPECT_THROW(runTask(repository.fetchCategories()), CatalogReadError);
    // No new value is expected, so there is nothing to wait for. Pending events are delivered
    // first so that a wrong update would have arrived before the last value is checked.
    testsupport::drainEvents();
    EXPECT_EQ(namesOf(list.values.last()), QStringList{"Boissons"});
    EXPECT_EQ(list.errors, 0);
}

TEST_F(CatalogRepositoryTest, OnlySoftDeletedArticlesLeaveACategoryEmpty)
{
    const QString categoryId = createCategories({"Boissons"}).first().id;
    EXPECT_FALSE(runTask(repository.categoryContainsActiveOrArchivedItems(categoryId)));
    // With just this key stored, the other fields take their defaults, so the article counts as
    // active and the deletion flag alone excludes it.
    storeDocument(categoriesPath + "/" + categoryId + "/items/gone", docdb::Map{{"isDeleted", true}});
    EXPECT_FALSE(runTask(repository.categoryContainsActiveOrArchivedItems(categoryId)));
    // An archived article still exists for the user, so it must count as content even though it is
    // not active.
    storeDocument(categoriesPath + "/" + categoryId + "/items/archived", docdb::Map{{"active", false}});
    EXPECT_TRUE(runTask(repository.categoryContainsActiveOrArchivedItems(categoryId)));
}
