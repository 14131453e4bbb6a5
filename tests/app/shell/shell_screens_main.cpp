/*
 * Test program for the shell's QML screens. When the engine is ready, the setup prepares it and
 * registers a callback that fills a provider container with stores in a temporary folder and fixed
 * session, user and table values. Two members of the setup are also handed to QML as context
 * properties: one opens the payment sheet through the entry read from the container, the other
 * pushes the server's reach into the streams opened by it. The callback must therefore have run
 * before QML uses the payment object.
 */
#include "tests/core/widgets/quick_test_scope.h"

#include "core/device/device_providers.h"
#include "core/session/server_reach_provider.h"
#include "core/session/session_providers.h"
#include "platform/auth/sqlite_auth_service.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/kvstore/file_key_value_store.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/presentation/branding_image_provider.h"
#include "features/orders/application/room_order_providers.h"
#include "features/payment/application/payment_flow_entry.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include "tests/support/quick_test_main.h"

#include <QtQuickTest>

// The reference pulls the statically linked QML module into the program; without it the linker may
// drop the plugin and the import would fail.
Q_IMPORT_QML_PLUGIN(Orvanel_ShellPlugin)

namespace {

// One open table with one line that has a printer role, so there is something to send to a
// printer.
orders::RoomTableState tableWithPendingLine()
{
    orders::RoomTableState table;
    table.id = QStringLiteral("t1");
    table.isOpen = true;
    orders::RoomOrderLine line;
    line.printerRoles = {QStringLiteral("cuisine")};
    table.lines = {line};
    return table;
}

// What the order page does at the end of an order: asks the payment entry of the scope.
class PaymentEntryCaller : public QObject {
    Q_OBJECT
public:
    // Empty until a test scope has been filled; showPaymentFlowSheet uses it without a check.
    std::shared_ptr<payment::PaymentFlowEntry> entry;
    Q_INVOKABLE void showPaymentFlowSheet(const QString &tableId) const { entry->showPaymentFlowSheet(tableId); }
};

// The store's reach as a remote store tells it, switched by the tests; reached at first.
class ServerReachSwitch : public QObject {
    Q_OBJECT
public:
    std::vector<state::StreamSink<bool>> sinks;
    bool reached = true;
    // The value is stored as well as sent: open streams hear it now, and a stream opened later
    // starts from it.
    Q_INVOKABLE void setReached(bool value)
    {
        reached = value;
        for (const auto &sink : sinks)
            sink.add(value);
    }
};

} // namespace

// A database file, local boxes and auth layer of their own for the gates; a signed-out
// session, a known account without a profile, and one table with a line to send.
class ShellScreensSetup : public QObject {
    Q_OBJECT

public slots:
    // Qt Quick Test finds this slot by its name and calls it before the test page loads, so
    // neither the name nor the slot section can change.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The engine takes ownership of the image provider, which is why it is created with new
        // and not deleted here.
        engine->addImageProvider(QLatin1String(auth::BrandingImageProvider::id), new auth::BrandingImageProvider);
        testsupport::registerTestScope([this](state::ProviderContainer &container) {
            // Static, so the folder lasts until the program ends and each later scope opens the
            // same database and boxes. Data written under one scope can still be there for the
            // next.
            static QTemporaryDir folder;
            const QString database = folder.filePath(QStringLiteral("orvanel.sqlite"));
            auto local = std::make_shared<kvstore::FileKeyValueStore>(folder.filePath(QStringLiteral("boxes")));
            container.overrideWithValue(core::keyValueStoreProvider, std::shared_ptr<kvstore::KeyValueStore>(local));
            container.overrideWithValue(core::documentStoreProvider,
                                        std::shared_ptr<docdb::DocumentStore>(
                                            std::make_shared<docdb::SqliteDocumentStore>(database)));
            container.overrideWithValue(core::firebaseAuthProvider,
                                        std::shared_ptr<auth::AuthService>(
                                            std::make_shared<auth::SqliteAuthService>(database, *local)));
            // Session, profile and auth user are fixed values set apart from one another: the
            // session can be signed out while a known user is still reported.
            container.overrideWithValue(core::appSessionProvider, core::AppSession::signedOut());
            container.overrideWithValue(auth::currentUserProfileProvider, std::optional<auth::AppUserProfile>());
            auth::AuthUser user;
            user.uid = QStringLiteral("u-1");
            user.email = QStringLiteral("lea@example.fr");
            container.overrideWithValue(auth::authStateChangesProvider, std::optional<auth::AuthUser>(user));
            container.overrideWithValue(orders::roomTablesProvider, QList<orders::RoomTableState>{tableWithPendingLine()});
            container.overrideWith(core::serverReachProvider, [this](state::Ref &) {
                // The sink is kept before the first value goes out. If a test left the reach at
                // false, a scope opened afterwards starts out of reach.
                return state::Stream<bool>([this](state::StreamSink<bool> sink) {
                    m_reach.sinks.push_back(sink);
                    sink.add(m_reach.reached);
                    return docdb::ListenerRegistration();
                });
            });
            // Read last, so that the entry is built on the overrides above. A new scope replaces
            // the entry of the one before.
            m_paymentEntry.entry = container.read(payment::paymentFlowEntryProvider);
        });
        // The engine does not own context objects. Both are members of the setup, which has to
        // outlive the engine.
        engine->rootContext()->setContextProperty(QStringLiteral("paymentEntry"), &m_paymentEntry);
        engine->rootContext()->setContextProperty(QStringLiteral("serverReach"), &m_reach);
    }

private:
    PaymentEntryCaller m_paymentEntry;
    ServerReachSwitch m_reach;
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(shell_screens, ShellScreensSetup)

#include "shell_screens_main.moc"
