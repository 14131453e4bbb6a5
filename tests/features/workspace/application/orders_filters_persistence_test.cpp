/*
 * Checks that the orders page's filters are saved to a box file and restored when a page opens
 * over the same data folder. Tests plant the file before startPage(), change filters on a live
 * page and poll the disk for the save, or do both. The file is decoded directly rather than
 * through the store, so the checks see what was really written. Entries in reports tell a rejected
 * box from a normal load.
 */
#include "support/controller_fixture.h"

#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QFile>

using namespace workspace;
using namespace workspacetest;

namespace {

class OrdersFiltersPersistenceTest : public ControllerFixture {
protected:
    QString boxPath() const { return boxes->boxFilePath(OrdersFiltersStore::boxName); }

    // Opening for writing truncates the file, so it holds exactly these bytes. A failed open ends
    // only this helper, not the test that called it.
    void writeBoxFile(const QByteArray &bytes)
    {
        QFile file(boxPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void writeStoredFilters(const QVariantMap &entries)
    {
        writeBoxFile(QCborValue(QCborMap::fromVariantMap(entries)).toCbor());
    }

    // A missing file gives an empty map, as do bytes that don't decode to a map, so waitUntil()
    // can poll this before the first save.
    QVariantMap storedOnDisk() const
    {
        QFile file(boxPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QCborValue::fromCbor(file.readAll()).toMap().toVariantMap();
    }

    // Drops the page and the store, then opens the same data folder again.
    void restart(std::unique_ptr<OrdersPageController> &page)
    {
        // The old page goes before the store is swapped, and the new store object starts with only
        // the folder to read from. References taken from the old page dangle after this.
        page.reset();
        useStore(std::make_shared<kvstore::FileKeyValueStore>(dataDir.path()));
        page = startPage();
    }
};

// All six entries narrow the list, so activeFiltersCount() gives 6. The spaces around pizza and
// the comma in 20,5 show that text comes back as typed while the amount parses to 20.5.
const QVariantMap kExampleBox{{"filter", "takeaway"},  {"periodFilter", "last7Days"}, {"serviceFilter", "soir"},
                              {"query", " pizza "},     {"minAmount", "10"},           {"maxAmount", "20,5"}};

TEST_F(OrdersFiltersPersistenceTest, StoredBoxRestoresEveryFilterWithoutWritingBack)
{
    writeStoredFilters(kExampleBox);
    const QDateTime before = QFileInfo(boxPath()).lastModified();
    auto page = startPage();
    const TicketsFilterValues &filters = page->filterState().filters();
    EXPECT_EQ(label(filters.filter), QStringLiteral("Emporter"));
    EXPECT_EQ(label(filters.periodFilter), QStringLiteral("7 jours"));
    EXPECT_EQ(label(filters.serviceFilter), QStringLiteral("Soir"));
    EXPECT_EQ(filters.searchText, QStringLiteral(" pizza "));
    EXPECT_EQ(filters.maxAmount, 20.5);
    EXPECT_EQ(page->filterState().minAmountText(), QStringLiteral("10"));
    EXPECT_EQ(page->filterState().maxAmountText(), QStringLiteral("20,5"));
    EXPECT_EQ(QStringLiteral("Filtres (%1)").arg(activeFiltersCount(filters)), QStringLiteral("Filtres (6)"));
    EXPECT_EQ(filtersSummaryLabel(filters),
              QStringLiteral("Emporter - 7 jours - Soir - Recherche: pizza - Min: 10.00 EUR - Max: 20.50 EUR"));
    // Lets a save queued on the event loop run before the file time is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(QFileInfo(boxPath()).lastModified(), before);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(OrdersFiltersPersistenceTest, UnknownOrMissingNamesRestoreAll)
{
    // Each name is resolved on its own: the unknown delivery and the absent periodFilter fall back
    // to all, while midi is kept.
    writeStoredFilters({{"filter", "delivery"}, {"serviceFilter", "midi"}});
    auto page = startPage();
    EXPECT_EQ(page->filterState().filters().filter, TicketsFilter::all);
    EXPECT_EQ(page->filterState().filters().periodFilter, TicketsPeriodFilter::all);
    EXPECT_EQ(page->filterState().filters().serviceFilter, TicketsServiceFilter::midi);
    EXPECT_EQ(page->filterState().filters().searchText, QString());
}

TEST_F(OrdersFiltersPersistenceTest, FiltersSurviveARestartAndTheLastWriteWins)
{
    auto page = startPage();
    page->filterState().setFilter(TicketsFilter::paid);
    page->filterState().setServiceFilter(TicketsServiceFilter::midi);
    page->filterState().setSearchText(QStringLiteral(" Dupont"));
    page->filterState().setMinAmountText(QStringLiteral(" 12,5 "));
    page->selection().setWorkspace(CashWorkspace::caisse);
    // Saves land later, so the test polls for the last filter changed before comparing the whole
    // map. The amount text is stored trimmed, but the query keeps its leading space.
    ASSERT_TRUE(waitUntil([&] { return storedOnDisk().value("minAmount") == QStringLiteral("12,5"); }));
    EXPECT_EQ(storedOnDisk(), (QVariantMap{{"filter", "paid"}, {"periodFilter", "all"}, {"serviceFilter", "midi"},
                                           {"query", " Dupont"}, {"minAmount", "12,5"}, {"maxAmount", ""}}));
    restart(page);
    EXPECT_EQ(page->filterState().filters().filter, TicketsFilter::paid);
    EXPECT_EQ(page->filterState().filters().serviceFilter, TicketsServiceFilter::midi);
    EXPECT_EQ(page->filterState().filters().searchText, QStringLiteral(" Dupont"));
    EXPECT_EQ(page->filterState().filters().minAmount, 12.5);
    // The workspace is not kept.
    EXPECT_EQ(page->selection().workspace(), CashWorkspace::tickets);
}

TEST_F(OrdersFiltersPersistenceTest, CorruptBoxIsReportedDeletedAndReplaced)
{
    // The explicit length keeps the zero byte and what follows it: 2 bytes plus 10 characters of
    // text make 12.
    writeBoxFile(QByteArray("\xff\x00 not a box", 12));
    auto page = startPage();
    EXPECT_EQ(reports, QStringList{"while opening filters box"});
    EXPECT_EQ(page->filterState().filters().filter, TicketsFilter::all);
    page->filterState().setFilter(TicketsFilter::room);
    ASSERT_TRUE(waitUntil([&] { return storedOnDisk().value("filter") == QStringLiteral("room"); }));
    restart(page);
    EXPECT_EQ(page->filterState().filters().filter, TicketsFilter::room);
}

TEST_F(OrdersFiltersPersistenceTest, StoredAmountThatIsNotANumberResetsEverything)
{
    for (const QString bad : {"abc", "NaN", "Infinity", "0x10"}) {
        SCOPED_TRACE(bad.toStdString());
        reports.clear();
        QVariantMap entries = kExampleBox;
        entries["minAmount"] = bad;
        writeStoredFilters(entries);
        // The file was rewritten behind the store's back, so each round opens a new store object.
        useStore(std::make_shared<kvstore::FileKeyValueStore>(dataDir.path()));
        auto page = startPage();
        EXPECT_EQ(reports, QStringList{"while loading stored filters"});
        // One bad amount discards the five valid entries too, hence 0 and not 5.
        EXPECT_EQ(activeFiltersCount(page->filterState().filters()), 0);
        EXPECT_EQ(page->filterState().maxAmountText(), QString());
        // Nothing is written back: the bad text stays until the next save.
        EXPECT_EQ(storedOnDisk().value("minAmount"), bad);
    }
}

TEST_F(OrdersFiltersPersistenceTest, TypedAmountThatIsNotAFiniteDecimalKeepsTheBoundAndSavesNothing)
{
    auto page = startPage();
    page->filterState().setMaxAmountText(QStringLiteral("20"));
    ASSERT_TRUE(waitUntil([&] { return storedOnDisk().value("maxAmount") == QStringLiteral("20"); }));
    for (const QString typed : {"NaN", "Infinity", "0x1p3", "12a", "-", "1e999"}) {
        // The field shows the rejected text while the filter keeps its last valid bound of 20.
        // 1e999 is well-formed but too large for a double.
        page->filterState().setMaxAmountText(typed);
        EXPECT_EQ(page->filterState().filters().maxAmount, 20.0) << typed.toStdString();
        EXPECT_EQ(page->filterState().maxAmountText(), typed);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(storedOnDisk().value("maxAmount"), QStringLiteral("20"));
}

TEST_F(OrdersFiltersPersistenceTest, ResetFromTheErrorViewDeletesTheBox)
{
    writeStoredFilters(kExampleBox);
    auto page = startPage();
    page->selection().setWorkspace(CashWorkspace::caisse);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(boxPath()); }));
    QCoreApplication::processEvents();
    // The file is gone as soon as the task ends, so no polling is needed. The same reset brings
    // the workspace back to tickets.
    testsupport::runTask(page->filterState().resetFromErrorView());
    EXPECT_FALSE(QFile::exists(boxPath()));
    EXPECT_EQ(activeFiltersCount(page->filterState().filters()), 0);
    EXPECT_EQ(page->filterState().minAmountText(), QString());
    EXPECT_EQ(page->selection().workspace(), CashWorkspace::tickets);
    // The next save starts a new box.
    page->filterState().setFilter(TicketsFilter::unpaid);
    ASSERT_TRUE(waitUntil([&] { return storedOnDisk().value("filter") == QStringLiteral("unpaid"); }));
}

} // namespace
