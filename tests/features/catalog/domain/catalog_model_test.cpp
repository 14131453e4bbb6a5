/*
 * Checks how categories and articles are read from stored maps, written back and copied, and how
 * VAT rates are labelled. Reading is lenient for texts, switches and dates, which are converted or
 * fall back to a default, but strict for numbers and lists, where a wrong type rejects the
 * document. Writing gives an absent value as an explicit null, and what is written must read back
 * as an equal object.
 */
#include "features/catalog/domain/catalog_category.h"
#include "features/catalog/domain/catalog_item.h"
#include "features/catalog/domain/catalog_read_error.h"
#include "features/catalog/domain/catalog_vat_option.h"

#include <gtest/gtest.h>

using namespace catalog;
using docdb::Array;
using docdb::Map;
using docdb::Value;

namespace {

const QDateTime localTime(QDate(2026, 3, 14), QTime(19, 5, 33, 120));

} // namespace

TEST(CatalogCategoryRead, EmptyMapGivesEveryDefault)
{
    // The id comes from the argument and not from the map. Comparing with a freshly built category
    // ties the reader's defaults to those of the type, so the two must change together.
    const auto c = CatalogCategory::fromMap("c1", {});
    CatalogCategory expected;
    expected.id = "c1";
    EXPECT_EQ(c, expected);
    EXPECT_EQ(c.vatOnSite, 10.0);
    EXPECT_EQ(c.divisibilityQuantity, 1);
    EXPECT_TRUE(c.active);
    EXPECT_FALSE(c.categoryPrefix.has_value());
    EXPECT_FALSE(c.updatedAt.has_value());
}

TEST(CatalogItemRead, EmptyMapGivesEveryDefault)
{
    const auto item = CatalogItem::fromMap("i1", {});
    EXPECT_EQ(item.priceMode, CatalogPriceMode::fixed);
    // A missing price stays absent and does not become 0, because 0 is a real price.
    EXPECT_FALSE(item.priceOnSite.has_value());
    EXPECT_FALSE(item.priceTakeaway.has_value());
    EXPECT_EQ(item.vatTakeaway, 10.0);
    EXPECT_TRUE(item.inheritsCategoryVat);
    EXPECT_TRUE(item.inheritsCategoryPrinters);
    EXPECT_TRUE(item.active);
    EXPECT_FALSE(item.isDeleted);
    EXPECT_TRUE(item.constituents.isEmpty());
    EXPECT_EQ(item.categoryId, "");
}

// Texts accept other types, so 42 becomes "42" and a null in a list becomes "". Whole numbers drop
// their decimals towards zero: 6.9 gives 6 and -2.7 gives -2. Switches accept real booleans, so
// "false" leaves active at its default of true and 1 leaves isDeleted at false. Dates are read
// from text, so a timestamp value or an unreadable word gives no date.
TEST(CatalogCategoryRead, LenientValuesReadAsTheDocumentSays)
{
    const auto c = CatalogCategory::fromMap("c1", Map{
        {"name", 42},
        {"vatOnSite", 20},
        {"divisibilityQuantity", 6.9},
        {"displayOrder", -2.7},
        {"printerRoles", Array{"bar", 3, Value()}},
        {"active", "false"},
        {"isDeleted", 1},
        {"allowsNoPrinter", true},
        {"categoryPrefix", Value()},
        {"pieceSalePrefix", 7},
        {"createdAt", docdb::Timestamp{1'700'000'000'000'000}},
        {"updatedAt", "2026-03-14T19:05:33"},
        {"deletedAt", "hier"},
    });
    EXPECT_EQ(c.name, "42");
    EXPECT_EQ(c.vatOnSite, 20.0);
    EXPECT_EQ(c.divisibilityQuantity, 6);
    EXPECT_EQ(c.displayOrder, -2);
    EXPECT_EQ(c.printerRoles, (QStringList{"bar", "3", ""}));
    EXPECT_TRUE(c.active);
    EXPECT_FALSE(c.isDeleted);
    EXPECT_TRUE(c.allowsNoPrinter);
    EXPECT_FALSE(c.categoryPrefix.has_value());
    EXPECT_EQ(c.pieceSalePrefix, "7");
    EXPECT_FALSE(c.createdAt.has_value());
    EXPECT_EQ(c.updatedAt, QDateTime(QDate(2026, 3, 14), QTime(19, 5, 33)));
    EXPECT_FALSE(c.deletedAt.has_value());
}

// Case and spaces count: "Zero" and " zero" both read as fixed, as do null and numbers. An unknown
// mode therefore turns the article into an ordinary priced one and does not reject it.
TEST(CatalogItemRead, PriceModeNeedsTheExactText)
{
    const struct {
        Value stored;
        CatalogPriceMode expected;
    } cases[] = {
        {"zero", CatalogPriceMode::zero}, {"random", CatalogPriceMode::random}, {"Zero", CatalogPriceMode::fixed},
        {" zero", CatalogPriceMode::fixed}, {Value(), CatalogPriceMode::fixed}, {1, CatalogPriceMode::fixed},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CatalogItem::fromMap("i", Map{{"priceMode", c.stored}}).priceMode, c.expected) << c.stored.toText().toStdString();
}

TEST(CatalogItemRead, ConstituentsSkipWhatIsNotAMap)
{
    const auto item = CatalogItem::fromMap("i", Map{
        {"constituents", Array{Map{{"itemId", "a"}, {"categoryId", "c"}}, "texte", Value()}},
        {"inheritsCategoryVat", false},
        {"inheritsCategoryPrinters", "false"},
    });
    ASSERT_EQ(item.constituents.size(), 1);
    // The entry had no name, which reads as an empty text. The text and the null beside it are
    // dropped without failing the document.
    EXPECT_EQ(item.constituents[0], (CatalogItemConstituent{"a", "c", ""}));
    EXPECT_FALSE(item.inheritsCategoryVat);
    EXPECT_TRUE(item.inheritsCategoryPrinters);
}

TEST(CatalogDocumentRead, WrongTypesInNumericOrListKeysMakeTheDocumentUnreadable)
{
    // A double by type, but with no whole value that a quantity could take.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *key;
        Value stored;
        // These two flags say which readers are expected to reject the key. Prices and
        // constituents are checked for articles alone, and the divisibility quantity for
        // categories alone.
        bool category;
        bool item;
    } cases[] = {
        {"vatOnSite", "10", true, true},       {"vatTakeaway", true, true, true},
        {"displayOrder", "1", true, true},     {"printerRoles", "bar", true, true},
        {"priceOnSite", "12", false, true},    {"constituents", Map{}, false, true},
        {"divisibilityQuantity", nan, true, false},
    };
    for (const auto &c : cases) {
        // A single key per map, so a failure can be caused by nothing else.
        const Map map{{c.key, c.stored}};
        if (c.item) {
            EXPECT_THROW(CatalogItem::fromMap("i", map), CatalogReadError) << c.key;
        }
        if (c.category) {
            EXPECT_THROW(CatalogCategory::fromMap("c", map), CatalogReadError) << c.key;
        }
    }
}

TEST(CatalogDocumentWrite, ReadingBackWritesTheSameValuesWithNullsForAbsentKeys)
{
    const auto c = CatalogCategory::fromMap("c1", Map{{"name", "Boissons"}, {"updatedAt", "2026-03-14T19:05:33.120"}});
    const auto map = c.toMap();
    // The count includes the keys written as null, so it has to be updated when a stored field is
    // added or removed. The id is left out because it is passed separately when reading.
    EXPECT_EQ(map.size(), 19);
    EXPECT_FALSE(map.contains("id"));
    EXPECT_EQ(map.value("updatedAt"), Value("2026-03-14T19:05:33.120"));
    EXPECT_TRUE(map.value("deletedAt").isNull());
    EXPECT_TRUE(map.value("categoryPrefix").isNull());
    EXPECT_EQ(map.value("vatTakeaway"), Value(10.0));
    EXPECT_EQ(map.value("active"), Value(true));
    EXPECT_EQ(CatalogCategory::fromMap("c1", map), c);

    CatalogItem item;
    item.id = "i1";
    item.priceMode = CatalogPriceMode::zero;
    // A price of zero is set on purpose next to an absent takeaway price. The first must be
    // written as a number and the second as null, or they would read back alike.
    item.priceOnSite = 0.0;
    item.constituents = {{"a", "c", "Frites"}};
    item.createdAt = localTime;
    const auto itemMap = item.toMap();
    EXPECT_EQ(itemMap.size(), 23);
    EXPECT_EQ(itemMap.value("priceMode"), Value("zero"));
    EXPECT_TRUE(itemMap.value("priceTakeaway").isNull());
    EXPECT_EQ(CatalogItem::fromMap("i1", itemMap), item);
}

TEST(CatalogCopy, ClearFlagsWinAndAbsentArgumentsKeep)
{
    CatalogItem item;
    item.priceOnSite = 12.5;
    item.requiredSupplementCategoryId = "sup";
    item.deletedBy = "Alice";
    // The price is given a new value and cleared in the same call, and the clear flag wins. Since
    // leaving an argument out means "keep", a flag is the way to empty a field.
    const auto copy = item.copyWith({.name = "Pizza", .priceOnSite = 9.0, .clearPriceOnSite = true,
                                     .clearRequiredSupplementCategoryId = true, .clearDeletedBy = true});
    EXPECT_EQ(copy.name, "Pizza");
    EXPECT_FALSE(copy.priceOnSite.has_value());
    EXPECT_FALSE(copy.requiredSupplementCategoryId.has_value());
    EXPECT_FALSE(copy.deletedBy.has_value());
    EXPECT_EQ(item.copyWith({}), item);

    CatalogCategory category;
    category.categoryPrefix = "SND";
    category.deletedAt = localTime;
    EXPECT_EQ(category.copyWith({.displayOrder = 3}).categoryPrefix, "SND");
    // An empty text is a value of its own and is kept as such; it does not clear the prefix.
    EXPECT_EQ(category.copyWith({.categoryPrefix = ""}).categoryPrefix, "");
    EXPECT_FALSE(category.copyWith({.clearDeletedAt = true}).deletedAt.has_value());
}

TEST(CatalogVatOptions, LabelsAStoredRate)
{
    EXPECT_EQ(CatalogVatOption::fromValue(5.5).label, "5,5 %");
    EXPECT_EQ(CatalogVatOption::fromValue(20.0).label, "20 %");
    // A rate with no label of its own, such as 7, gets the one for 10 %. The label then differs
    // from the stored rate.
    EXPECT_EQ(CatalogVatOption::fromValue(7.0).label, "10 %");
}
