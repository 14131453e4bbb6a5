/*
 * Provides the data and the QML helpers that the order screens are shown with. The world opens a
 * store in a temporary folder, puts its controller and a few fixed print answers into a provider
 * container, then seeds catalog and tables through the same actions the application uses. Screens
 * read all this through the scope, which wraps that container. One helper forwards changes from
 * QML to the world while a screen is open; the other needs no world and builds requests for single
 * overlays. The world has to outlive the screens and the helper that point to it.
 */
#pragma once

#include "features/catalog/application/catalog_providers.h"
#include "features/ordering/presentation/ingredient_sheet_model.h"
#include "features/ordering/presentation/overlay_request.h"
#include "features/ordering/presentation/supplements_sheet_model.h"
#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/application/room_order_controller.h"
#include "features/orders/application/room_order_print_actions.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/orders/data/firestore_room_orders_store.h"
#include "features/orders/data/numbering/lease_service.h"
#include "features/orders/data/room_orders_repository.h"
#include "features/printing/application/order_sync_status_providers.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "features/orders/application/device_orders.h"
#include "recording_print_port.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "core/time/timer_factory.h"
#include "core/widgets/view_model/provider_scope.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/state/provider_container.h"

#include "support/run_task.h"

#include <QMetaEnum>
#include <QTemporaryDir>

#include <memory>

namespace orderstest {

// The order screens over a real SQLite file with real time: a catalog of pizzas and
// drinks, one device's controller, and an open table. For Quick Tests and screenshots.
class OrderScreensWorld {
public:
    static inline const QString restaurantId = QStringLiteral("resto_1");

    OrderScreensWorld()
    {
        // otherDevice() opens a second store on this same path, which is how the two devices share
        // their orders.
        auto documents = std::make_shared<docdb::SqliteDocumentStore>(m_dir.filePath(QStringLiteral("orders.sqlite")));
        controller = openDeviceOrders(documents, restaurantId, QStringLiteral("u1"), m_clock, m_timers).controller;
        container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(documents));
        container.overrideWithValue(core::activeRestaurantScopeProvider, restaurantId);
        container.overrideWithValue(orders::roomOrderControllerProvider, controller);
        // The port was created with the members, before there was a controller, so it receives it
        // here.
        printer->marksWith = controller;
        container.overrideWithValue(printing::orderPrintPortProvider, std::shared_ptr<printing::OrderPrintPort>(printer));
        // The ids and job lists are read when the lambda runs, not when it is installed, so it can
        // be set before they are filled. The checks go in order: the retry table's fixed job
        // first, then tables failed during a test, then the takeaway's jobs. Other tables get an
        // empty list.
        container.overrideWith(printing::printerQueuedJobsForTableProvider, [this](state::Ref &, const QString &id) {
            if (id == retryTableId)
                return m_retryTableJobs;
            if (m_failedTables.contains(id))
                return QList<printing::PrinterQueuedJob>{failedKitchenTicket(id)};
            return id == takeawayId ? m_takeawayJobs : QList<printing::PrinterQueuedJob>{};
        });
        container.overrideWithValue(printing::syncPrintJobsStreamProvider, QList<printing::PrintJob>{});
        // Goes after the overrides because it takes the catalog repository from the container,
        // which needs the store and the restaurant.
        seedCatalog();
        tableId = testsupport::runTask(controller->addTable()).state.id;
        busyTableId = testsupport::runTask(controller->addTable()).state.id;
        seedFiveSections(busyTableId);
        takeawayId = testsupport::runTask(controller->addTakeawayOrder()).state.id;
        orders::SessionLifecycleActions lifecycle(controller);
        testsupport::runTask(lifecycle.setCustomerName(takeawayId, QStringLiteral("Martin")));
        testsupport::runTask(lifecycle.setCustomerPhone(takeawayId, QStringLiteral("06 12 34 56 78")));
        // Counted from the real time, so the delivery lies one hour ahead whenever the world is
        // built.
        testsupport::runTask(lifecycle.setDeliveryAt(takeawayId, QDateTime::currentDateTime().addSecs(3600)));
        seedFiveSections(takeawayId);
        // The takeaway shows a line being printed and lines on a ticket scheduled for later.
        m_takeawayJobs = {queuedJob(QStringLiteral("now"), {lineNamed(takeawayId, QStringLiteral("Coca")).id}, 0),
                          queuedJob(QStringLiteral("later"), pendingIds(takeawayId), 30)};
        // A table whose kitchen ticket failed: its print menu offers "Retenter impression cuisine".
        // A table with one dish sent: its "Envoyees" grows while the page is open.
        growingTableId = testsupport::runTask(controller->addTable()).state.id;
        // Gives the table one sent dish from the start, so a later sendDish adds to a section that
        // already has content.
        sendDish(growingTableId, QStringLiteral("Reine"));
        retryTableId = testsupport::runTask(controller->addTable()).state.id;
        seedFiveSections(retryTableId);
        // queuedJob fills in the takeaway's id and the pending status, so both are replaced below
        // to make this a failed job of the retry table.
        printing::PrinterQueuedJob failed = queuedJob(QStringLiteral("failed"), pendingIds(retryTableId), 0);
        failed.tableId = retryTableId;
        failed.status = printing::PrinterQueuedJobStatus::failed;
        m_retryTableJobs = {failed};
    }
    // The body of a destructor runs before the members go, so the controllers are disposed while
    // the clock, the timers and the folder still exist. The second device is there only if
    // something asked for it.
    ~OrderScreensWorld()
    {
        controller->dispose();
        if (m_otherDevice)
            m_otherDevice->dispose();
    }

    // Another device of the restaurant on the same file (a waiter's tablet, say).
    std::shared_ptr<orders::RoomOrderController> otherDevice()
    {
        // Created on the first call and kept, so later calls return the same device. It has its
        // own store object and its own user id, but shares the clock and the timers.
        if (!m_otherDevice) {
            auto documents = std::make_shared<docdb::SqliteDocumentStore>(m_dir.filePath(QStringLiteral("orders.sqlite")));
            m_otherDevice = openDeviceOrders(documents, restaurantId, QStringLiteral("u2"), m_clock, m_timers).controller;
        }
        return m_otherDevice;
    }

    // A dish added to the table and sent at once, as another device's "Envoyer" shows it.
    void sendDish(const QString &id, const QString &name)
    {
        testsupport::runTask(orders::RoomOrderCatalogActions(controller)
                                 .addManualLine(lineOf(name, 4.0, 1, {QStringLiteral("cuisine")}), id));
        // The pending ids are collected after the dish has been added, so the new line is among
        // them. Any other line still pending on that table is marked as sent with it.
        testsupport::runTask(orders::RoomOrderPrintActions(controller).markPendingAllAsSent(id, pendingIds(id)));
    }

    // The table's kitchen ticket fails, as the print queue tells the page while it is open.
    void failKitchenTicket(const QString &id)
    {
        // The set is filled before the provider is invalidated, so a recomputation already finds
        // the failure. Only the entry of this table is invalidated. For the retry table the call
        // changes nothing, as its fixed job is returned first.
        m_failedTables.insert(id);
        container.invalidate(printing::printerQueuedJobsForTableProvider(id));
    }

    std::shared_ptr<orders::RoomOrderController> controller;
    state::ProviderContainer container;
    // Refers to the container, so it must stay declared after it.
    view_model::ProviderScope scope{container};
    std::shared_ptr<RecordingPrintPort> printer = std::make_shared<RecordingPrintPort>();
    // An empty table, a table and a takeaway with lines in every section.
    QString tableId;
    QString busyTableId;
    QString takeawayId;
    QString retryTableId;
    QString growingTableId;

private:
    // Builds a pending job for the takeaway; callers change the table and the status for other
    // cases. Only a positive delay sets scheduledAt: 30 gives now plus 1800 seconds, while 0
    // leaves the field as it was.
    printing::PrinterQueuedJob queuedJob(const QString &id, QStringList lineIds, int inMinutes)
    {
        printing::PrinterQueuedJob job;
        job.id = id;
        job.tableId = takeawayId;
        job.status = printing::PrinterQueuedJobStatus::pending;
        job.sourceLineIds = lineIds;
        if (inMinutes > 0)
            job.scheduledAt = printing::Instant::fromDateTime(QDateTime::currentDateTime().addSecs(inMinutes * 60));
        return job;
    }
    printing::PrinterQueuedJob failedKitchenTicket(const QString &id)
    {
        // Takes each line of the table whatever its send status, unlike the retry table's job,
        // which holds just the pending ones.
        QStringList lineIds;
        for (const auto &line : linesOf(id))
            lineIds << line.id;
        // The table id is part of the job id, so two failed tables never share one.
        printing::PrinterQueuedJob failed = queuedJob(QStringLiteral("failed-") + id, lineIds, 0);
        failed.tableId = id;
        failed.status = printing::PrinterQueuedJobStatus::failed;
        return failed;
    }
    // Tables failed through failKitchenTicket. Entries are never removed, so a table stays failed
    // for the life of the world.
    QSet<QString> m_failedTables;
    QList<printing::PrinterQueuedJob> m_takeawayJobs;
    QList<printing::PrinterQueuedJob> m_retryTableJobs;
    // The name doubles as the item id, so two lines made with the same name also refer to the same
    // item.
    orders::RoomOrderLine lineOf(const QString &name, double price, qint64 quantity, QStringList roles)
    {
        orders::RoomOrderLine line;
        line.itemId = name;
        line.name = name;
        line.unitPrice = price;
        line.quantity = quantity;
        line.printerRoles = roles;
        return line;
    }
    // Returns a copy of the lines as they are now, or an empty list for an unknown id. Ids taken
    // from it do not include lines added later.
    QList<orders::RoomOrderLine> linesOf(const QString &id)
    {
        for (const auto &table : controller->tables())
            if (table.id == id)
                return table.lines;
        return {};
    }
    // Has to be called right before the ids are used, because each send or cancellation can change
    // which lines are pending.
    QStringList pendingIds(const QString &id)
    {
        QStringList ids;
        for (const auto &line : linesOf(id))
            if (line.sendStatus == orders::RoomLineSendStatus::pending)
                ids << line.id;
        return ids;
    }
    // Returns the first product line with that name and skips lines of other types that carry the
    // same name. Without a match it returns a default line with no name.
    orders::RoomOrderLine lineNamed(const QString &id, const QString &name)
    {
        for (const auto &line : linesOf(id))
            if (line.name == name && line.lineType == orders::RoomOrderLineType::product)
                return line;
        return {};
    }
    // The order of the steps decides where each line ends up. Reine, Coca and Tiramisu are sent.
    // The Tiramisu is cancelled and that is sent as well, then one of the two Reine is cancelled
    // and left unsent. Margherita and Pain come last, after the final send, so they stay pending.
    void seedFiveSections(const QString &id)
    {
        orders::RoomOrderCatalogActions lines(controller);
        orders::RoomOrderPrintActions sent(controller);
        const QStringList kitchen{QStringLiteral("cuisine")};
        testsupport::runTask(lines.addManualLine(lineOf(QStringLiteral("Reine"), 12.0, 2, kitchen), id));
        testsupport::runTask(lines.addManualLine(lineOf(QStringLiteral("Coca"), 3.5, 2, {QStringLiteral("bar")}), id));
        testsupport::runTask(lines.addManualLine(lineOf(QStringLiteral("Tiramisu"), 6.0, 1, kitchen), id));
        testsupport::runTask(sent.markPendingAllAsSent(id, pendingIds(id)));
        // The line is looked up after the send, so the copy handed over already carries its sent
        // state.
        testsupport::runTask(lines.cancelSentLine(1, lineNamed(id, QStringLiteral("Tiramisu")), id));
        // Must come before the Reine is cancelled; done later, it would send that cancellation too
        // and leave none waiting.
        testsupport::runTask(sent.markPendingAllAsSent(id, pendingIds(id)));
        testsupport::runTask(lines.cancelSentLine(1, lineNamed(id, QStringLiteral("Reine")), id));
        testsupport::runTask(lines.addManualLine(lineOf(QStringLiteral("Margherita"), 10.0, 1, kitchen), id));
        testsupport::runTask(lines.addManualLine(lineOf(QStringLiteral("Margherita"), 10.0, 1, kitchen), id));
        testsupport::runTask(lines.addManualLine(lineOf(QStringLiteral("Pain"), 1.0, 1, {QStringLiteral("caisse")}), id));
    }

    // Categories are created first, because an item can only be stored with the id of an existing
    // category.
    void seedCatalog()
    {
        const auto catalog = container.read(catalog::catalogRepositoryProvider);
        const auto addCategory = [&](QString name, int order, bool divisible, QStringList roles) {
            catalog::CatalogCategory category;
            category.name = name;
            category.displayOrder = order;
            category.hasCustomOrder = true;
            category.isDivisibleInSupplements = divisible;
            category.pieceSaleEnabled = divisible;
            // Pizzas are divisible and get 4; drinks and desserts get 1.
            category.divisibilityQuantity = divisible ? 4 : 1;
            category.printerRoles = roles;
            testsupport::runTask(catalog->createCategory(category));
        };
        addCategory(QStringLiteral("Pizzas"), 0, true, {QStringLiteral("cuisine")});
        addCategory(QStringLiteral("Boissons"), 1, false, {QStringLiteral("bar")});
        addCategory(QStringLiteral("Desserts"), 2, false, {QStringLiteral("cuisine")});
        // Items find their category by position in this list, so the fetch must return them by
        // display order: 0 is Pizzas, 1 Boissons, 2 Desserts. A category inserted in between
        // shifts the indexes used below.
        const auto categories = testsupport::runTask(catalog->fetchCategories());
        const auto addItem = [&](int categoryIndex, QString name, double price) {
            catalog::CatalogItem item;
            item.categoryId = categories[categoryIndex].id;
            item.name = name;
            item.priceOnSite = price;
            testsupport::runTask(catalog->createItem(item));
        };
        addItem(0, QStringLiteral("Reine"), 12.0);
        addItem(0, QStringLiteral("Margherita"), 10.0);
        addItem(0, QStringLiteral("Quatre fromages"), 13.5);
        addItem(1, QStringLiteral("Coca"), 3.5);
        addItem(1, QStringLiteral("Eau plate"), 2.0);
        addItem(2, QStringLiteral("Tiramisu"), 6.0);
    }

    // Holds the SQLite file of both devices and is removed together with the world.
    QTemporaryDir m_dir;
    std::shared_ptr<orders::RoomOrderController> m_otherDevice;
    std::shared_ptr<core::SystemClock> m_clock = std::make_shared<core::SystemClock>();
    std::shared_ptr<core::SystemTimerFactory> m_timers = std::make_shared<core::SystemTimerFactory>();
};

// Changes of the world a test makes while a screen is open.
class WorldChanges : public QObject {
    Q_OBJECT

public:
    // Keeps a bare pointer and owns nothing, so the world must live longer than this object.
    explicit WorldChanges(OrderScreensWorld *world) : m_world(world) {}
    Q_INVOKABLE void sendDish(const QString &tableId, const QString &name) { m_world->sendDish(tableId, name); }
    Q_INVOKABLE void failKitchenTicket(const QString &tableId) { m_world->failKitchenTicket(tableId); }

private:
    OrderScreensWorld *m_world;
};

// Requests for showing an overlay on its own.
class OverlayRequests : public QObject {
    Q_OBJECT

public:
    // `kind` names an overlay kind with a small first letter: "covers", "quickNote".
    Q_INVOKABLE QObject *make(const QString &kind, const QVariantMap &properties)
    {
        // Only the first letter is raised, which turns "quickNote" into the enum key "QuickNote".
        // The rest must match the key exactly.
        QByteArray key = kind.toLatin1();
        if (!key.isEmpty())
            key[0] = char(QChar::toUpper(key[0]));
        bool known = false;
        const int value = QMetaEnum::fromType<ordering::OrderKinds::Overlay>().keyToValue(key.constData(), &known);
        // An unknown name ends the whole run at once, so a typing error in a test cannot pass as
        // an overlay that stays empty.
        if (!known)
            qFatal("no overlay kind %s", key.constData());
        // Having a parent keeps the QML engine from collecting the request. It lives until this
        // object is destroyed, even when QML has dropped it.
        return new ordering::OverlayRequest(ordering::OrderKinds::Overlay(value), properties, {}, this);
    }
    // The ingredients of a burger: tomato, onion and lettuce.
    Q_INVOKABLE QObject *makeIngredientsRequest()
    {
        orders::RoomOrderLine burger;
        burger.constituents = {{QStringLiteral("t"), QStringLiteral("ing"), QStringLiteral("Tomate")},
                               {QStringLiteral("o"), QStringLiteral("ing"), QStringLiteral("Oignon")},
                               {QStringLiteral("s"), QStringLiteral("ing"), QStringLiteral("Salade")}};
        const QList<ordering::ConstituentGroup> groups{{QStringLiteral("line:b"), QStringLiteral("Burger"), burger.constituents}};
        auto *sheet = new ordering::IngredientSheetModel(ordering::ingredientAdjustmentCandidates(burger, groups), this);
        // The sheet starts with its first candidate toggled, so it shows a change and not just the
        // initial state.
        sheet->toggle(0);
        return new ordering::OverlayRequest(ordering::OrderKinds::Overlay::Ingredients,
                                          {{QStringLiteral("sheet"), QVariant::fromValue<QObject *>(sheet)}}, {}, this);
    }
    // The supplements sheet of a burger that already has a cheddar.
    Q_INVOKABLE QObject *makeSupplementsRequest()
    {
        // The id is used as the name too, so the text given here is what identifies the option.
        const auto option = [](QString id, double price) {
            return orders::RoomSelectedSupplement{.categoryId = QStringLiteral("sup"), .itemId = id, .name = id,
                                                  .unitPrice = price, .categoryPrefix = QStringLiteral("SUPP")};
        };
        const QList<orders::RoomSelectedSupplement> options{option(QStringLiteral("Cheddar"), 1.5),
                                                            option(QStringLiteral("Bacon"), 2.0),
                                                            option(QStringLiteral("Oignons frits"), 0.5)};
        // The third argument is the current choice: options[0], the Cheddar at 1.5. Bacon and the
        // onions are offered but not chosen.
        auto *sheet = new ordering::SupplementsSheetModel(QStringLiteral("Burger maison"), options, {options[0]}, this);
        return new ordering::OverlayRequest(ordering::OrderKinds::Overlay::ManageSupplements,
                                          {{QStringLiteral("sheet"), QVariant::fromValue<QObject *>(sheet)}}, {}, this);
    }
};

} // namespace orderstest
