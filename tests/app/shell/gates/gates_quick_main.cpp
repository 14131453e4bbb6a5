/*
 * Hosts the QML tests of the gates and gives them their C++ side. When an engine is ready,
 * GatesSetup fills a container with a real store, a session and empty request list, and hands its
 * scope and a sample review to QML as context properties. LeaseWorld is a second container with
 * its own database, where the account has a restaurant and QML can make another device take its
 * lease. So testScope shows the gates when no lease can be taken, and leaseScope when one can be
 * taken and lost.
 */
#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/auth/application/auth_providers.h"
#include "features/users/presentation/users/access_request_review_model.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/keepawake/keep_awake_provider.h"
#include "platform/kvstore/file_key_value_store.h"
#include "platform/state/provider_container.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include "tests/support/qml_test_events.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/run_task.h"

#include <QtQuickTest>

// Static QML plugins have to be imported into the executable; without these lines the QML imports
// of the modules would not resolve.
Q_IMPORT_QML_PLUGIN(Orvanel_GatesPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_UsersPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

// Whether the screen is kept awake now.
class ScreenAwake : public QObject, public keepawake::KeepAwake {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)

public:
    bool enabled() const { return m_enabled; }
    QCoro::Task<void> toggle(bool enable) override
    {
        // Stored before the signal, so a QML binding that reads enabled on changed gets the new
        // value. The signal goes out even when the value stays the same.
        m_enabled = enable;
        emit changed();
        co_return;
    }

signals:
    void changed();

private:
    bool m_enabled = false;
};

// A signed-in account of restaurant r1 on this device, whose lease another device can take.
class LeaseWorld : public QObject {
    Q_OBJECT

public:
    explicit LeaseWorld(const QString &folder)
        : m_store(std::make_shared<docdb::SqliteDocumentStore>(folder + QStringLiteral("/lease.sqlite")))
    {
        // The overrides must be in place before QML reads anything through scope(). The session is
        // a fixed value here, not a stream, so it stays on u1 and r1.
        m_container.overrideWithValue(core::documentStoreProvider, m_store);
        m_container.overrideWithValue(core::keyValueStoreProvider,
                                      std::shared_ptr<kvstore::KeyValueStore>(std::make_shared<kvstore::FileKeyValueStore>(
                                          folder + QStringLiteral("/lease_boxes"))));
        m_container.overrideWithValue(keepawake::keepAwakeProvider, std::shared_ptr<keepawake::KeepAwake>(screen));
        core::AppSession session;
        session.status = core::AppSessionStatus::ready;
        session.uid = QStringLiteral("u1");
        session.activeRestaurantId = QStringLiteral("r1");
        session.role = QStringLiteral("admin");
        session.isActive = true;
        m_container.overrideWithValue(core::appSessionProvider, session);
        m_container.overrideWithValue(auth::restaurantAccessRequestsStreamProvider, QList<auth::RestaurantAccessRequest>{});
    }

    view_model::ProviderScope *scope() { return &m_scope; }

    // Another device opens the same account: a live lease that is not this device's.
    Q_INVOKABLE void takeLeaseElsewhere()
    {
        // This container has no clock override, so the system time is used; an expiry 95 s ahead
        // makes the lease read as live.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The path must match the uid and restaurant of the session above, or the gate would not
        // be watching this document.
        auto writing = m_store->set(QStringLiteral("restaurants/r1/user_device_sessions/u1"),
                                    {{QStringLiteral("deviceId"), QStringLiteral("autre-appareil")},
                                     {QStringLiteral("sessionId"), QStringLiteral("UDSautre")},
                                     {QStringLiteral("deviceLabel"), QStringLiteral("Appareil autre")},
                                     {QStringLiteral("status"), QStringLiteral("active")},
                                     {QStringLiteral("lastSeenAt"), docdb::Timestamp::fromDateTime(now)},
                                     {QStringLiteral("expiresAt"), docdb::Timestamp::fromDateTime(now.addSecs(95))}});
        // Waits for the write, so the lease is already in the store when the QML call returns.
        testsupport::runTask(std::move(writing));
    }

    // Shared by the provider and the QML context property, so a test sees the switches the gates
    // make.
    const std::shared_ptr<ScreenAwake> screen = std::make_shared<ScreenAwake>();

private:
    std::shared_ptr<docdb::DocumentStore> m_store;
    state::ProviderContainer m_container;
    view_model::ProviderScope m_scope{m_container};
};

// The gates over a real store, for a session without restaurant (the lease cannot be taken).
class GatesSetup : public QObject {
    Q_OBJECT

public slots:
    // Qt Quick Test calls this slot by its name before it loads the tests, so the name, the
    // parameter and the slots section all matter.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        testsupport::exposeTestEvents(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // gates.sqlite and boxes are separate from the lease.sqlite and lease_boxes of LeaseWorld
        // in the same folder, so the two worlds share no data.
        m_container.overrideWithValue(core::documentStoreProvider,
                                      std::shared_ptr<docdb::DocumentStore>(std::make_shared<docdb::SqliteDocumentStore>(
                                          m_dir.filePath(QStringLiteral("gates.sqlite")))));
        m_container.overrideWithValue(core::keyValueStoreProvider,
                                      std::shared_ptr<kvstore::KeyValueStore>(std::make_shared<kvstore::FileKeyValueStore>(
                                          m_dir.filePath(QStringLiteral("boxes")))));
        m_container.overrideWithValue(keepawake::keepAwakeProvider,
                                      std::shared_ptr<keepawake::KeepAwake>(std::make_shared<keepawake::NoKeepAwake>()));
        // activeRestaurantId stays unset: ready but without restaurant, which leaves the lease
        // gate nothing to take.
        core::AppSession session;
        session.status = core::AppSessionStatus::ready;
        session.uid = QStringLiteral("u1");
        m_container.overrideWithValue(core::appSessionProvider, session);
        m_container.overrideWithValue(auth::restaurantAccessRequestsStreamProvider, QList<auth::RestaurantAccessRequest>{});

        auth::RestaurantAccessRequest request;
        request.userId = QStringLiteral("u9");
        request.restaurantId = QStringLiteral("r1");
        request.restaurantName = QStringLiteral("Chez Ana");
        request.displayName = QStringLiteral("Ana");
        request.inviteCode = QStringLiteral("ZLT-AAAA1111");
        m_review = new users::AccessRequestReviewModel(m_container, request, this);

        engine->rootContext()->setContextProperty(QStringLiteral("testScope"), &m_scope);
        m_lease = new LeaseWorld(m_dir.path());
        m_lease->setParent(this);
        engine->rootContext()->setContextProperty(QStringLiteral("leaseWorld"), m_lease);
        engine->rootContext()->setContextProperty(QStringLiteral("leaseScope"), m_lease->scope());
        engine->rootContext()->setContextProperty(QStringLiteral("screenAwake"), m_lease->screen.get());
        engine->rootContext()->setContextProperty(QStringLiteral("sampleReview"), m_review);
    }

private:
    QTemporaryDir m_dir;
    state::ProviderContainer m_container;
    view_model::ProviderScope m_scope{m_container};
    users::AccessRequestReviewModel *m_review = nullptr;
    LeaseWorld *m_lease = nullptr;
};

// The macro supplies main(). The moc include has to follow the Q_OBJECT classes, since they are
// defined in this .cpp and not in a header.
ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(gates, GatesSetup)

#include "gates_quick_main.moc"
