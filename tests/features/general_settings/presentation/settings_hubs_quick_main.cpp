/*
 * Starts the Qt Quick tests of the settings hubs and prepares what their QML needs. When the
 * engine is ready, the setup object publishes one scope for a staff member and one for a manager
 * as context properties. The manager's container is then filled with a store, sessions and a
 * profile stream, while the staff one has just its profile. The setup object owns both scopes and
 * the store's folder.
 */
#include "signed_in_scope.h"
#include "core/session/session_providers.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/room_session_list_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "features/restaurant/data/restaurant_profile_repository.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "tests/support/quick_test_main.h"

#include <QTemporaryDir>

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

// Statically linked QML plugins are not registered unless something refers to them. Without these
// imports the test files could not load the modules.
Q_IMPORT_QML_PLUGIN(Orvanel_GeneralSettingsPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_RestaurantPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

// The settings hubs signed in as a staff member and as a manager.
class SettingsHubsSetup : public QObject {
    Q_OBJECT

public slots:
    // Qt Quick Test finds this slot by its name and signature, so renaming it would silently skip
    // the whole setup.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // A context property does not take ownership. QML holds a bare pointer, so the scope must
        // live as long as the engine uses it.
        engine->rootContext()->setContextProperty(QStringLiteral("staffScope"), &signedIn(m_staff, "staff"));
        engine->rootContext()->setContextProperty(QStringLiteral("managerScope"), &signedIn(m_manager, "manager"));
        // The rule pages read the catalog rules of an embedded store and two live sessions.
        m_manager->container.overrideWithValue(core::documentStoreProvider,
                                               std::shared_ptr<docdb::DocumentStore>(std::make_shared<docdb::SqliteDocumentStore>(
                                                   m_folder.filePath(QStringLiteral("store.sqlite")))));
        m_manager->container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("r1"));
        // One open table with a default line, and one closed table worth 12.5 whose line is
        // already sent.
        orders::RoomTableState open;
        open.isOpen = true;
        open.lines = {orders::RoomOrderLine{}};
        orders::RoomTableState closed;
        closed.isClosed = true;
        closed.lines = {orders::RoomOrderLine{}};
        closed.lines[0].unitPrice = 12.5;
        closed.lines[0].sendStatus = orders::RoomLineSendStatus::sentAll;
        m_manager->container.overrideWithValue(orders::roomTablesProvider, QList<orders::RoomTableState>{open, closed});
        // The closed tickets, as the tickets workspace lists them.
        m_manager->container.overrideWithValue(orders::recentClosedRoomTablesProvider, QList<orders::RoomTableState>{closed});
        // The restaurant profile as the signed-in application reads it.
        m_manager->container.overrideWith(restaurant::restaurantProfileStreamProvider, [](state::Ref &ref) {
            return ref.watch(restaurant::restaurantProfileRepositoryProvider)->watch();
        });
    }

private:
    using SignedIn = generalsettingstest::SignedInScope;
    // The holder is filled through the reference, and the returned scope lives inside it.
    // Replacing the holder would leave earlier pointers to its scope dangling.
    static view_model::ProviderScope &signedIn(std::unique_ptr<SignedIn> &holder, const char *role)
    {
        holder = std::make_unique<SignedIn>(QString::fromLatin1(role));
        return holder->scope;
    }

    // Declared first and so destroyed last, after the manager's container that holds the store
    // opened in this folder.
    QTemporaryDir m_folder;
    std::unique_ptr<SignedIn> m_staff;
    std::unique_ptr<SignedIn> m_manager;
};

// The class is declared in a source file with Q_OBJECT, so its generated moc code has to be
// included after it.
ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(settings_hubs, SettingsHubsSetup)

#include "settings_hubs_quick_main.moc"
