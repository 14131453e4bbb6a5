// Opening the page over a real SQLite store: the first rows of the list are shown before the
// whole list, which then takes their place; the figures wait for it.
#include "support/controller_fixture.h"

#include "core/time/timer_factory.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/orders/data/firestore_room_orders_store.h"
#include "features/orders/data/numbering/lease_service.h"
#include "features/orders/data/numbering/numbering_providers.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "support/run_task.h"

using namespace workspace;
using namespace workspacetest;
using testsupport::runTask;

namespace {

const QString kRestaurant = QStringLiteral("resto_1");
// Has to stay above the number of first rows, and above 55: the tests need table_3 among the first
// rows and table_55 beyond them.
constexpr int kStored = 60;

// What one build of the page showed.
struct Shown {
    // Taken at the moment of the signal, so the list of these records keeps states that the page
    // has since left.
    bool complete;
    QStringList rows;
    std::optional<QString> selected;
    int sessionsFigure;
};

class FirstRowsTest : public ControllerFixture {
protected:
    FirstRowsTest()
    {
        // Puts the real order store over the SQLite documents, so that the page's lists come from
        // actual queries.
        const auto store = std::make_shared<orders::FirestoreRoomOrdersStore>(
            documents, kRestaurant, orders::FirestoreRoomOrdersStore::makeDeviceSessionId(QStringLiteral("cashier")),
            clock);
        container->overrideWithValue(orders::firestoreRoomOrdersStoreProvider, store);
        container->overrideWithValue(numbering::leaseServiceProvider,
                                     std::make_shared<numbering::LeaseService>(documents, kRestaurant));
        container->overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(clock));
        // Passing a provider its own create function makes it build its real stream, whatever
        // override the container held for it before.
        container->overrideWith(orders::recentClosedRoomTablesProvider, orders::recentClosedRoomTablesProvider.create());
        container->overrideWith(orders::recentClosedRoomTablesHeadProvider,
                                orders::recentClosedRoomTablesHeadProvider.create());
        // Closed a minute apart, newest first: table_0 is the newest.
        docdb::WriteBatch batch;
        // table_0 is closed at the clock's present and table_59 is closed 59 minutes earlier. One
        // batch stores them all before any page is opened.
        for (int i = 0; i < kStored; ++i)
            batch.set(path(QStringLiteral("table_%1").arg(i)), closedMinutesAgo(i, i).toMap());
        runTask(documents->commit(batch));
    }

    static QString path(const QString &id) { return QStringLiteral("restaurants/%1/room_orders/%2").arg(kRestaurant, id); }

    RoomTableState closedMinutesAgo(int number, int minutes) const
    {
        // The number makes the id and the minutes make the age, for example 3 minutes give now
        // minus 180 seconds. Keeping them apart allows a high number with age 0, a ticket that is
        // new at the top of the list.
        return closedTable(QStringLiteral("table_%1").arg(number), number + 1, 10.0,
                           clock->now().addSecs(-60 * qint64(minutes)));
    }

    // Holds back the whole list until release() (or fail()) is called.
    void holdTheWholeList()
    {
        // Must be called before openPage(), since the replacement has to be there when the page
        // first listens. The sink is stored at that moment, and the empty registration means there
        // is nothing to cancel.
        container->overrideWith(orders::recentClosedRoomTablesProvider, [this](state::Ref &) {
            return state::Stream<QList<RoomTableState>>([this](state::StreamSink<QList<RoomTableState>> sink) {
                held = sink;
                return docdb::ListenerRegistration();
            });
        });
    }
    void release()
    {
        // Needs a page that already listens, as held is empty until then; the tests make sure of
        // it by waiting for an earlier effect of the page. The sink is copied into both callbacks,
        // and wholeRegistration keeps the real query running, so later changes still reach the
        // page.
        const auto sink = *held;
        const auto whole = container->read(orders::firestoreRoomOrdersStoreProvider)->watchRecentlyClosedTables();
        wholeRegistration = whole.listen([sink](const QList<RoomTableState> &sessions) { sink.add(sessions); },
                                         [sink](std::exception_ptr error) { sink.addError(error); });
    }

    std::unique_ptr<OrdersPageController> openPage()
    {
        auto page = std::make_unique<OrdersPageController>(*container, options());
        // Connected before start(), so that no state is missed. The raw pointer is captured
        // because the unique_ptr is moved out on return, while the page itself stays where it is.
        QObject::connect(page.get(), &OrdersPageController::contentChanged, [this, shownPage = page.get()] {
            shown.append({shownPage->sources().listComplete(), ids(shownPage->content().filtered),
                          shownPage->selection().selectedId(), shownPage->content().summary.sessions});
        });
        page->start();
        return page;
    }

    static QStringList ids(const QList<RoomTableState> &sessions)
    {
        QStringList result;
        for (const RoomTableState &session : sessions)
            result << session.id;
        return result;
    }

    // Empty lists do not count, so a page that has reported itself before any row arrived is not
    // taken for one showing its first rows.
    bool showsFirstRows() const { return !shown.isEmpty() && !shown.last().complete && !shown.last().rows.isEmpty(); }

    // Declared before documents, which takes its path from it, and therefore removed only after
    // the database. Both are initialised before the constructor body fills the store.
    QTemporaryDir storeDir;
    std::shared_ptr<docdb::SqliteDocumentStore> documents =
        std::make_shared<docdb::SqliteDocumentStore>(storeDir.filePath(QStringLiteral("orders.db")));
    std::optional<state::StreamSink<QList<RoomTableState>>> held;
    docdb::ListenerRegistration wholeRegistration;
    QList<Shown> shown;
};

TEST_F(FirstRowsTest, FirstRowsAreTheHeadOfTheWholeListThatThenTakesTheirPlace)
{
    auto page = openPage();
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty() && shown.last().complete; }));

    const Shown whole = shown.last();
    ASSERT_EQ(whole.rows.size(), kStored);
    EXPECT_EQ(whole.sessionsFigure, kStored);
    EXPECT_EQ(whole.selected, QStringLiteral("table_0"));
    // Skips the states without rows, so the checks look at the first one in which the user sees
    // tickets.
    const auto firstRows = std::find_if(shown.cbegin(), shown.cend(), [](const Shown &s) { return !s.rows.isEmpty(); });
    ASSERT_NE(firstRows, shown.cend());
    EXPECT_FALSE(firstRows->complete);
    EXPECT_EQ(firstRows->rows.size(), orders::kRecentClosedHeadCount);
    for (const Shown &partial : shown) {
        if (partial.complete)
            continue;
        // A partial state must be an exact beginning of the final list, so rows are only added
        // below and do not move when the whole list comes in.
        EXPECT_EQ(partial.rows, whole.rows.mid(0, partial.rows.size()));
        EXPECT_TRUE(partial.rows.isEmpty() || partial.selected == QStringLiteral("table_0"));
    }
    // Once the whole list is in, the first rows' query no longer runs.
    runTask(documents->set(path(QStringLiteral("late")), closedMinutesAgo(90, 0).toMap()));
    // The count has to reach 60 + 1 = 61 with the list still complete; an answer from the query
    // for the first rows would be shorter.
    ASSERT_TRUE(waitUntil([&] { return shown.last().rows.size() == kStored + 1; }));
    EXPECT_TRUE(shown.last().complete);
}

TEST_F(FirstRowsTest, AChangeWhileOnlyTheFirstRowsAreInIsShownAtOnce)
{
    holdTheWholeList();
    auto page = openPage();
    ASSERT_TRUE(waitUntil([&] { return showsFirstRows(); }));
    // Selects a ticket among the first rows that is not the default one, so the later checks can
    // tell a kept selection from a reset to the top row.
    page->selection().selectTicket(QStringLiteral("table_3"));

    // Another device closes a table, and table_0 is changed (its amount, then its moment).
    RoomTableState changed = closedMinutesAgo(0, 0);
    changed.lines.first().unitPrice = 99.0;
    // After this step table_0 is given the new present as its moment, and table_new is closed at
    // that same moment, so both belong ahead of the other tickets.
    clock->advance(std::chrono::seconds(30));
    changed.updatedAt = clock->now();
    // One commit holds both changes, so once table_new is visible the changed table_0 can be
    // expected as well.
    docdb::WriteBatch batch;
    batch.set(path(QStringLiteral("table_new")), closedMinutesAgo(100, 0).toMap());
    batch.set(path(QStringLiteral("table_0")), changed.toMap());
    runTask(documents->commit(batch));
    // showsFirstRows() is part of the condition because the change has to arrive while the whole
    // list is still held back.
    ASSERT_TRUE(waitUntil([&] { return showsFirstRows() && shown.last().rows.contains(QStringLiteral("table_new")); }));
    EXPECT_EQ(shown.last().rows.mid(0, 2), (QStringList{"table_0", "table_new"}));
    EXPECT_DOUBLE_EQ(page->content().filtered.first().lines.first().unitPrice, 99.0);
    EXPECT_EQ(page->selection().selectedId(), QStringLiteral("table_3"));

    release();
    ASSERT_TRUE(waitUntil([&] { return shown.last().complete; }));
    // The 60 stored tickets and table_new; table_0 was overwritten in place and adds no row.
    EXPECT_EQ(shown.last().rows.size(), kStored + 1);
    EXPECT_EQ(shown.last().rows.mid(0, 2), (QStringList{"table_0", "table_new"}));
    EXPECT_EQ(page->selection().selectedId(), QStringLiteral("table_3"));
    EXPECT_EQ(shown.last().sessionsFigure, kStored + 1);
}

TEST_F(FirstRowsTest, ASelectionBeyondTheFirstRowsWaitsForTheWholeList)
{
    holdTheWholeList();
    auto page = openPage();
    ASSERT_TRUE(waitUntil([&] { return showsFirstRows(); }));
    page->selection().selectTicket(QStringLiteral("table_55"));
    // The ticket is not loaded yet, so there is nothing to show, but its id is kept instead of
    // falling back to the newest row.
    EXPECT_FALSE(page->content().selected);
    EXPECT_EQ(page->selection().selectedId(), QStringLiteral("table_55"));

    release();
    ASSERT_TRUE(waitUntil([&] { return shown.last().complete; }));
    // Stops the test if the ticket is still absent, since the next line dereferences it.
    ASSERT_TRUE(page->content().selected);
    EXPECT_EQ(page->content().selected->id, QStringLiteral("table_55"));
}

TEST_F(FirstRowsTest, FailedFirstRowsLeaveThePageWaitingForTheWholeList)
{
    holdTheWholeList();
    // Replaced before the page opens, so the stream of first rows fails as soon as it is listened
    // to.
    container->overrideWith(orders::recentClosedRoomTablesHeadProvider, [](state::Ref &) {
        return state::Stream<QList<RoomTableState>>::error(
            std::make_exception_ptr(docdb::CloudError::store(QStringLiteral("unavailable"), QStringLiteral("down"))));
    });
    auto page = openPage();
    // No rows will come to wait for, so the error report marks the moment at which the failure has
    // been handled.
    ASSERT_TRUE(waitUntil([&] { return reports.contains(QStringLiteral("while loading the first tickets")); }));
    EXPECT_TRUE(page->content().filtered.isEmpty());
    // The failure of the first rows is only reported: the page neither counts as complete nor
    // gives up, and the whole list fills it later.
    EXPECT_FALSE(page->sources().listComplete());

    release();
    ASSERT_TRUE(waitUntil([&] { return shown.last().complete; }));
    EXPECT_EQ(shown.last().rows.size(), kStored);
}

TEST_F(FirstRowsTest, AFailedWholeListShowsNothingOfTheFirstRows)
{
    holdTheWholeList();
    auto page = openPage();
    ASSERT_TRUE(waitUntil([&] { return showsFirstRows(); }));

    // The error goes straight through the stored sink and the page reacts within the call, so the
    // next line needs no wait. A failed whole list counts as complete, but with no rows and a
    // figure of 0.
    held->addError(docdb::CloudError::store(QStringLiteral("unavailable"), QStringLiteral("down")));
    ASSERT_TRUE(shown.last().complete);
    EXPECT_TRUE(shown.last().rows.isEmpty());
    EXPECT_EQ(shown.last().sessionsFigure, 0);
    // The first rows' stream is let go: a later change does not bring its rows back.
    runTask(documents->set(path(QStringLiteral("late")), closedMinutesAgo(90, 0).toMap()));
    // The condition is never true on purpose: this lets events run for 200 milliseconds, time
    // enough for a leftover stream to bring rows back.
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(shown.last().rows.isEmpty());
}

} // namespace
