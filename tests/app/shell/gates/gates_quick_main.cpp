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

#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Orvanel_GatesPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_UsersPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

// The gates over a real store, for a session without restaurant (the lease cannot be taken).
class GatesSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        testsupport::exposeTestEvents(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_container.overrideWithValue(core::documentStoreProvider,
                                      std::shared_ptr<docdb::DocumentStore>(std::make_shared<docdb::SqliteDocumentStore>(
                                          m_dir.filePath(QStringLiteral("gates.sqlite")))));
        m_container.overrideWithValue(core::keyValueStoreProvider,
                                      std::shared_ptr<kvstore::KeyValueStore>(std::make_shared<kvstore::FileKeyValueStore>(
                                          m_dir.filePath(QStringLiteral("boxes")))));
        m_container.overrideWithValue(keepawake::keepAwakeProvider,
                                      std::shared_ptr<keepawake::KeepAwake>(std::make_shared<keepawake::NoKeepAwake>()));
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
        engine->rootContext()->setContextProperty(QStringLiteral("sampleReview"), m_review);
    }

private:
    QTemporaryDir m_dir;
    state::ProviderContainer m_container;
    view_model::ProviderScope m_scope{m_container};
    users::AccessRequestReviewModel *m_review = nullptr;
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(gates, GatesSetup)

#include "gates_quick_main.moc"
