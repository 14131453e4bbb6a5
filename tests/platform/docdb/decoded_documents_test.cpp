/*
 * Checks which decoded documents stay in memory under a fixed budget. Lookups count as use, and
 * the least recently used entry makes room, but entries used in the current pass are not pushed
 * out for later ones. beginPass marks where one such pass ends and the next starts.
 */
#include "platform/docdb/sqlite/decoded_documents.h"

#include <gtest/gtest.h>

using namespace docdb;

namespace {

// Each document costs 8 x 100 bytes against the budget: four fit in 3,200.
constexpr qsizetype size = 100;

QStringList kept(DecodedDocuments &documents, const QStringList &paths)
{
    QStringList found;
    for (const auto &path : paths) {
        // find counts as a use, so calling this helper also renews whatever it finds.
        if (documents.find(path))
            found << path;
    }
    return found;
}

} // namespace

TEST(DecodedDocuments, TheLeastRecentlyUsedLeaveOneByOne)
{
    DecodedDocuments documents(3200);
    const QStringList paths{"a", "b", "c", "d", "e"};
    for (const auto &path : paths.first(4)) {
        documents.beginPass();
        documents.keep(path, 1, Map{{"p", Value(path)}}, size);
    }
    documents.beginPass();
    ASSERT_NE(documents.find("a"), nullptr);
    EXPECT_EQ(documents.find("a")->data, (Map{{"p", Value("a")}}));
    // With a just used, b is the oldest, so storing e pushes out b.
    documents.beginPass();
    documents.keep("e", 1, Map{}, size);
    EXPECT_EQ(kept(documents, paths), (QStringList{"a", "c", "d", "e"}));

    // Forgetting c frees 800 bytes, exactly what b needs to return.
    documents.forget("c");
    documents.keep("b", 2, Map{}, size);
    EXPECT_EQ(documents.find("b")->revision, 2);
    documents.clear();
    EXPECT_TRUE(kept(documents, paths).isEmpty());
    // A document larger than the whole budget is not kept at all.
    documents.keep("huge", 1, Map{}, 3201);
    EXPECT_EQ(documents.find("huge"), nullptr);
}

TEST(DecodedDocuments, APassLargerThanTheBudgetKeepsItsFirstDocuments)
{
    DecodedDocuments documents(3200);
    const QStringList answer{"a", "b", "c", "d", "e", "f"};
    for (int pass = 0; pass < 3; ++pass) {
        documents.beginPass();
        for (const auto &path : answer) {
            // Plain least-recently-used eviction would drop a for e and miss on every later pass.
            // Here e and f are turned away, so a to d keep being found.
            if (!documents.find(path))
                documents.keep(path, 1, Map{}, size);
        }
    }
    documents.beginPass();
    EXPECT_EQ(kept(documents, answer), (QStringList{"a", "b", "c", "d"}));
}
