/*
 * Prepares the program that runs the QML tests of the users pages. Once the engine exists, the
 * setup object creates an administrator in a temporary database, seeds the restaurant around that
 * account's uid, connects the providers and waits for the session to be ready. It then publishes
 * testScope, testAdminUid, bobUser and ownUser in the root context, which is how the QML tests
 * reach the C++ side.
 */
#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/auth/application/auth_providers.h"
#include "features/users/presentation/users/connected_users_page_model.h"
#include "platform/auth/sqlite_auth_service.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/kvstore/file_key_value_store.h"
#include "platform/state/provider_container.h"

#include "support/run_task.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include "tests/support/quick_test_main.h"

#include <QtQuickTest>

// Statically linked QML plugins have to be imported by class name, otherwise the linker may drop
// them and the QML imports fail at run time.
Q_IMPORT_QML_PLUGIN(Orvanel_UsersPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

// An administrator of "Crêperie Été" signed in over a real database file, with two more
// active accounts, an inactive one, a pending request and an active invitation.
class UsersPagesSetup : public QObject {
    Q_OBJECT

public slots:
    // Qt Quick Test finds this slot by its name through the meta-object system, so renaming it or
    // moving it out of the public slots would silently skip the whole setup.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        const QString database = m_dir.filePath(QStringLiteral("orvanel.sqlite"));
        // Documents and accounts share one database file, while the device's key-value store has a
        // place of its own in the same temporary directory.
        m_store = std::make_shared<docdb::SqliteDocumentStore>(database);
        m_local = std::make_unique<kvstore::FileKeyValueStore>(m_dir.filePath(QStringLiteral("device")));
        m_auth = std::make_shared<auth::SqliteAuthService>(database, *m_local);
        testsupport::runTask(m_auth->createUserWithEmailAndPassword(QStringLiteral("ana@example.fr"),
                                                                    QStringLiteral("secret-42")));
        // Creating the account also signs it in, which is why currentUser() can be read at once.
        // The uid is known only from here on, and the seeded paths depend on it.
        const QString adminUid = m_auth->currentUser()->uid;
        seed(adminUid);

        // The overrides are in place before the first listen below, so the session is built on
        // these services from the start.
        m_container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(m_store));
        m_container.overrideWithValue(core::firebaseAuthProvider, std::shared_ptr<auth::AuthService>(m_auth));
        m_container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(m_clock));
        m_container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(m_clock));
        m_keepSession = m_container.listen(core::appSessionProvider, [](const auto &) {});
        const bool ready = QTest::qWaitFor([this] {
            const auto session = m_container.read(core::appSessionProvider);
            return session.hasValue() && session.value().status == core::AppSessionStatus::ready;
        }, 10000);
        // A slot cannot report a failure to the test runner, so the program stops here instead of
        // letting the QML tests run without a session.
        if (!ready)
            qFatal("the administrator's session did not become ready");

        // Repeats the name and role seeded for u-bob, so a page opened on this profile agrees with
        // the store.
        auth::AppUserProfile bob;
        bob.uid = QStringLiteral("u-bob");
        bob.displayName = QStringLiteral("Bob");
        bob.role = QStringLiteral("staff");
        auth::AppUserProfile self;
        self.uid = adminUid;
        self.role = QStringLiteral("admin");
        auto *context = engine->rootContext();
        // The context does not take ownership of the scope: this object has to outlive the QML
        // code that uses it.
        context->setContextProperty(QStringLiteral("testScope"), &m_scope);
        context->setContextProperty(QStringLiteral("testAdminUid"), adminUid);
        context->setContextProperty(QStringLiteral("bobUser"), users::ConnectedUsersPageModel::profileToVariant(bob));
        context->setContextProperty(QStringLiteral("ownUser"), users::ConnectedUsersPageModel::profileToVariant(self));
    }

private:
    // Waits for each write to finish, so the documents are stored in the order of the calls and
    // are complete when seed() returns.
    void put(const QString &path, const docdb::Map &data) { testsupport::runTask(m_store->set(path, data)); }

    void seed(const QString &adminUid)
    {
        const QString r1 = QStringLiteral("r1");
        // Names the active restaurant of the administrator; the member document written below
        // gives the role in it.
        put(QStringLiteral("users/") + adminUid, {{QStringLiteral("activeRestaurantId"), r1}});
        put(QStringLiteral("restaurants/r1"), {{QStringLiteral("name"), QStringLiteral("Crêperie Été")}});
        put(QStringLiteral("restaurants/r1/staff/") + adminUid,
            {{QStringLiteral("role"), QStringLiteral("admin")}, {QStringLiteral("displayName"), QStringLiteral("Ana")},
             {QStringLiteral("email"), QStringLiteral("ana@example.fr")}});
        put(QStringLiteral("restaurants/r1/staff/u-bob"),
            {{QStringLiteral("role"), QStringLiteral("staff")}, {QStringLiteral("displayName"), QStringLiteral("Bob")}});
        put(QStringLiteral("restaurants/r1/staff/u-chloe"),
            {{QStringLiteral("role"), QStringLiteral("manager")}, {QStringLiteral("displayName"), QStringLiteral("Chloé")},
             {QStringLiteral("jobTitle"), QStringLiteral("Cuisine")}});
        // The only member with an active field. The other three leave it out and stand for active
        // accounts.
        put(QStringLiteral("restaurants/r1/staff/u-zoe"),
            {{QStringLiteral("role"), QStringLiteral("staff")}, {QStringLiteral("displayName"), QStringLiteral("Zoé")},
             {QStringLiteral("active"), false}});
        // The request carries the code of the invitation seeded next, so the two belong together.
        put(QStringLiteral("restaurants/r1/access_requests/u-leo"),
            {{QStringLiteral("userId"), QStringLiteral("u-leo")}, {QStringLiteral("restaurantId"), r1},
             {QStringLiteral("displayName"), QStringLiteral("Leo")}, {QStringLiteral("status"), QStringLiteral("pending")},
             {QStringLiteral("inviteCode"), QStringLiteral("ZLT-AB12CD34")}});
        // Expires 900 seconds, or 15 minutes, after the fake clock's present. The providers use
        // the same clock, so the invitation does not run out while real time passes.
        put(QStringLiteral("restaurant_invites/ZLT-AB12CD34"),
            {{QStringLiteral("inviteCode"), QStringLiteral("ZLT-AB12CD34")}, {QStringLiteral("restaurantId"), r1},
             {QStringLiteral("restaurantName"), QStringLiteral("Crêperie Été")},
             {QStringLiteral("status"), QStringLiteral("active")}, {QStringLiteral("createdBy"), adminUid},
             {QStringLiteral("expiresAt"), docdb::Timestamp::fromDateTime(m_clock->now().toUTC().addSecs(900))}});
    }

    // Declared first and so destroyed last: the directory is removed only after the objects
    // holding files in it are gone.
    QTemporaryDir m_dir;
    std::shared_ptr<core::FakeClock> m_clock = std::make_shared<core::FakeClock>();
    std::shared_ptr<docdb::SqliteDocumentStore> m_store;
    // The auth service is given a reference to this store, so it has to stay declared before
    // m_auth.
    std::unique_ptr<kvstore::FileKeyValueStore> m_local;
    std::shared_ptr<auth::SqliteAuthService> m_auth;
    state::ProviderContainer m_container;
    // Refers to the container, so it has to follow it; the subscription comes last and is the
    // first to be released.
    view_model::ProviderScope m_scope{m_container};
    state::Subscription m_keepSession;
};

// The moc file is included after this because the class with Q_OBJECT is declared in a source
// file, not in a header.
ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(users_pages, UsersPagesSetup)

#include "users_pages_quick_main.moc"
