/*
 * Builds a self-contained set of boards for QML: a provider container whose services are replaced
 * by local ones, a temporary database filled with sample orders, and a scope handed to the engine.
 * The constructor installs the overrides first and then seeds the database, after which expose()
 * makes the scope available to QML. The providers and the seeding share the database file and the
 * restaurant id, while print statuses are tied to the orders by id. Times are relative to the
 * moment of construction, apart from one delivery set at 18:30 on the current day.
 */
#include "board_scene.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "features/boards/presentation/board_providers.h"
#include "features/printing/application/order_sync_status_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/auth/sqlite_auth_service.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/kvstore/file_key_value_store.h"

#include "core/format/french_format.h"
#include "support/run_task.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace boardstest {

namespace {

// Used both for the active restaurant scope and for the document paths written by seed(). The two
// must agree, or the boards would look under another restaurant.
const QString kRestaurant = QStringLiteral("resto-1");

using orders::RoomOrderLine;
using orders::RoomTableState;
using printing::RoomTicketAlign;
using printing::RoomTicketLine;
using printing::TicketTextScale;

RoomOrderLine line(const QString &id, const QString &name, qint64 quantity, double price, const QString &role,
                   orders::RoomLineSendStatus status)
{
    RoomOrderLine made;
    made.id = id;
    made.itemId = QStringLiteral("item_") + id;
    made.name = name;
    made.quantity = quantity;
    made.unitPrice = price;
    made.printerRoles = {role};
    made.sendStatus = status;
    return made;
}

// Shared base for tables and takeaway orders. The continuous number is the daily number plus 40,
// so number 2 gets 42 and the two cannot be confused on screen. Covers, lines and payments are
// left for the caller.
RoomTableState session(const QString &id, qint64 number, orders::OrderSessionKind kind, int minutesAgo)
{
    RoomTableState state;
    state.id = id;
    state.sessionKind = kind;
    state.label = (kind == orders::OrderSessionKind::takeaway ? QStringLiteral("Emporte ") : QStringLiteral("Table ")) +
                  QString::number(number);
    state.displayNumber = number;
    state.dailyNumber = number;
    state.continuousNumber = number + 40;
    state.isOpen = true;
    state.openedAt = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    // One service whatever the hour the scene is built at: duplicates are judged within a service,
    // and tables opened around the end of one would otherwise fall into two.
    state.serviceKey = QStringLiteral("scene-service");
    return state;
}

// A ticket laid out like the printed one: heading, label, one line per article, total.
printing::RoomTicketDocument sceneDocument(printing::RoomTicketPreviewMode mode, const RoomTableState &state)
{
    using Mode = printing::RoomTicketPreviewMode;
    // Bar and kitchen tickets are named after their station. In the remaining modes the heading
    // depends on the kind of session.
    const QString heading = mode == Mode::bar       ? QStringLiteral("BAR")
                            : mode == Mode::cuisine ? QStringLiteral("CUISINE")
                            : state.sessionKind == orders::OrderSessionKind::takeaway ? QStringLiteral("A EMPORTER")
                                                                                       : QStringLiteral("NOTE");
    printing::RoomTicketDocument document;
    document.lines.append({heading, RoomTicketAlign::center, TicketTextScale::xlarge});
    document.lines.append({state.displayLabel(), RoomTicketAlign::center, TicketTextScale::large});
    document.lines.append({QStringLiteral("--------------------------------"), RoomTicketAlign::left,
                           TicketTextScale::small});
    for (const RoomOrderLine &entry : state.lines) {
        const QString role = mode == Mode::bar ? QStringLiteral("bar") : QStringLiteral("cuisine");
        // Bar and kitchen tickets keep just the lines meant for their printer role. The caisse
        // ticket lists them all, so the role is not looked at there.
        if (mode != Mode::caisse && !entry.printerRoles.contains(role))
            continue;
        // The name is padded to 20 characters so that the amounts line up in a column. A longer
        // name is not cut and pushes its amount to the right.
        document.lines.append({QString::number(entry.quantity) + QStringLiteral(" x ") + entry.name.leftJustified(20) +
                                   core::formatAmount(entry.total()),
                               RoomTicketAlign::left, TicketTextScale::normal});
    }
    if (mode == Mode::caisse) {
        document.lines.append({QStringLiteral("TOTAL ") + core::formatEuro(state.total()), RoomTicketAlign::center,
                               TicketTextScale::large});
        document.lines.append({QStringLiteral("TVA 10% incluse"), RoomTicketAlign::center, TicketTextScale::xsmall});
    }
    return document;
}

} // namespace

// The scope is built on the container, which must therefore exist before it. The overrides follow
// in the body and come before seed(), so the scene is complete once the constructor returns.
BoardScene::BoardScene()
    : m_container(std::make_unique<state::ProviderContainer>()),
      m_scope(std::make_unique<view_model::ProviderScope>(*m_container))
{
    // The document store and the authentication service open this same file, and seed() builds the
    // same path again to write the orders.
    const QString database = m_dir.filePath(QStringLiteral("boards.sqlite"));
    auto local = std::make_shared<kvstore::FileKeyValueStore>(m_dir.filePath(QStringLiteral("boxes")));
    m_container->overrideWithValue(core::keyValueStoreProvider, std::shared_ptr<kvstore::KeyValueStore>(local));
    m_container->overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(
                                                                    std::make_shared<docdb::SqliteDocumentStore>(database)));
    m_container->overrideWithValue(core::firebaseAuthProvider, std::shared_ptr<auth::AuthService>(
                                                                   std::make_shared<auth::SqliteAuthService>(database, *local)));
    m_container->overrideWithValue(core::activeRestaurantScopeProvider, kRestaurant);
    m_container->overrideWithValue(restaurant::restaurantProfileStreamProvider,
                                   restaurant::RestaurantProfile::defaults());
    // Replaces the builder of preview tickets with the local layout function, so previews are made
    // from the session alone.
    m_container->overrideWithValue(boards::boardPreviewDocumentsProvider, boards::PreviewDocumentBuilder(&sceneDocument));
    // These statuses are written by hand and not worked out from the order lines. The map keys
    // below must match the ids used in seed(); an order without an entry, such as the two tables
    // numbered 4, has no print status here.
    printing::OrderSyncUiStatus due;
    due.pendingCount = 2;
    printing::OrderSyncUiStatus failing;
    failing.failedCount = 2;
    failing.failedCuisineCount = 1;
    failing.failedWithoutRoleCount = 1;
    printing::OrderSyncUiStatus scheduled;
    scheduled.scheduledCount = 1;
    // One hour after construction, so the scheduled job still lies ahead when the scene is shown.
    scheduled.nextScheduledAt = docdb::Timestamp::fromDateTime(QDateTime::currentDateTime().addSecs(3600));
    m_container->overrideWithValue(printing::orderSyncStatusByOrderProvider,
                                   QMap<QString, printing::OrderSyncUiStatus>{{QStringLiteral("table_terrasse"), due},
                                                                              {QStringLiteral("table_paid"), failing},
                                                                              {QStringLiteral("takeaway_late"), scheduled},
                                                                              {QStringLiteral("takeaway_dupont"), due}});
    seed();
}

BoardScene::~BoardScene() = default;

// Writes six orders, each chosen to bring out a particular state on the boards. Changing an id,
// amount or ticked line here can remove the state it is meant to show.
void BoardScene::seed()
{
    using orders::OrderSessionKind;
    using Status = orders::RoomLineSendStatus;
    RoomTableState terrasse = session(QStringLiteral("table_terrasse"), 1, OrderSessionKind::room, 50);
    terrasse.covers = 4;
    terrasse.tableNote = QStringLiteral("Terrasse");
    terrasse.lines = {line("t1", "Pizza Reine", 2, 12.5, "cuisine", Status::pending),
                      line("t2", "Spritz", 2, 7.0, "bar", Status::sentAll)};
    RoomTableState paid = session(QStringLiteral("table_paid"), 2, OrderSessionKind::room, 40);
    paid.covers = 2;
    paid.lines = {line("p1", "Entrecote", 1, 24.0, "cuisine", Status::sentAll),
                  line("p2", "Verre de vin", 2, 6.0, "bar", Status::sentAll)};
    // The payment equals the total, 24 + 2 x 6 = 36, while the session stays open. That is the
    // combination for which the paid watermark is shown.
    paid.payments = {orders::RoomPaymentEntry{.id = "pay1", .amount = 36.0, .methodKey = "card"}};
    RoomTableState firstFour = session(QStringLiteral("table_four_a"), 4, OrderSessionKind::room, 30);
    firstFour.covers = 3;
    firstFour.lines = {line("f1", "Salade", 1, 11.0, "cuisine", Status::sentAll)};
    // Same number and same service key as the table before it, which makes the two duplicates. It
    // has no lines, so it also gives a table with covers but a zero total.
    RoomTableState secondFour = session(QStringLiteral("table_four_b"), 4, OrderSessionKind::room, 20);
    secondFour.covers = 2;

    RoomTableState dupont = session(QStringLiteral("takeaway_dupont"), 1, OrderSessionKind::takeaway, 25);
    dupont.customerName = QStringLiteral("Dupont");
    dupont.customerPhone = QStringLiteral("06 12 34 56 78");
    dupont.deliveryAt = QDateTime(QDate::currentDate(), QTime(18, 30));
    dupont.lines = {line("d1", "Pizza Margherita", 1, 10.0, "cuisine", Status::sentAll),
                    line("d2", "Tiramisu", 2, 5.5, "cuisine", Status::sentAll),
                    line("d3", "Coca", 1, 3.0, "bar", Status::pending)};
    // One of three lines is ticked, which makes the delivery partial.
    dupont.deliveryLineIds = {QStringLiteral("d1")};
    RoomTableState late = session(QStringLiteral("takeaway_late"), 2, OrderSessionKind::takeaway, 10);
    // Closed, with its single line ticked and 2 x 14 = 28 paid in full. All three are needed for
    // the delivery confirmation to be offered.
    late.lines = {line("l1", "Burger", 2, 14.0, "cuisine", Status::sentAll)};
    late.deliveryLineIds = {QStringLiteral("l1")};
    late.isOpen = false;
    late.isClosed = true;
    late.payments = {orders::RoomPaymentEntry{.id = "pay2", .amount = 28.0, .methodKey = "cash"}};

    // A second store on the same file, used just for writing and closed when the function ends. It
    // does not go through the container's provider.
    docdb::SqliteDocumentStore store(m_dir.filePath(QStringLiteral("boards.sqlite")));
    for (const RoomTableState &state : {terrasse, paid, firstFour, secondFour, dupont, late})
        testsupport::runTask(store.set(QStringLiteral("restaurants/%1/room_orders/%2").arg(kRestaurant, state.id),
                                       state.toMap()));
}

// The context property does not take ownership: the scene keeps the scope, so it must outlive the
// QML that uses testScope. Call this before loading that QML, so the name is already defined when
// its bindings are first evaluated.
void BoardScene::expose(QQmlEngine &engine)
{
    engine.rootContext()->setContextProperty(QStringLiteral("testScope"), m_scope.get());
}

} // namespace boardstest
