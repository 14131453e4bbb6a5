/*
 * Runs the QML tests of the general settings pages under Qt Quick Test. Once an engine exists, the
 * setup object builds one provider scope per situation and publishes each as a context property: a
 * release with a link, a release without one, notes for a manager and for staff, and reports with
 * an open table. The QML side picks a scope by its property name and asks the setup how many links
 * were opened. The setup owns the fixtures; the engine only gets pointers to them.
 */
#include "signed_in_scope.h"
#include "version_pages_fixture.h"

#include "features/auth/application/auth_providers.h"
#include "features/general_settings/application/report_finalization_guard_service.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/application/room_session_list_providers.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"

#include <QTemporaryDir>

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

// Statically linked QML modules are dropped by the linker unless something refers to them; these
// macros make that reference.
Q_IMPORT_QML_PLUGIN(Orvanel_GeneralSettingsPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

class VersionPagesSetup : public QObject {
    Q_OBJECT

public:
    // Counts for the fixture with a link only, and gives 0 before the engine slot has built it.
    Q_INVOKABLE int openedLinks() const { return m_withLink ? int(m_withLink->launcher.opened.size()) : 0; }

public slots:
    // Qt Quick Test finds this slot by name and calls it for each test file before the QML is
    // evaluated, so the context properties exist in time and the link count starts again from
    // zero.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_withLink = std::make_unique<generalsettingstest::VersionPagesFixture>();
        m_withoutLink = std::make_unique<generalsettingstest::VersionPagesFixture>();
        // A download address made of blanks only, and no version name: the page has a build number
        // but nothing to open.
        m_withoutLink->setRelease(general_settings::AppReleaseInfo{.buildNumber = 44, .downloadUrl = QStringLiteral("  ")});
        engine->rootContext()->setContextProperty(QStringLiteral("withLinkScope"), &m_withLink->scope);
        engine->rootContext()->setContextProperty(QStringLiteral("withoutLinkScope"), &m_withoutLink->scope);
        engine->rootContext()->setContextProperty(QStringLiteral("setup"), this);
        engine->rootContext()->setContextProperty(QStringLiteral("managerNotesScope"), &notesScope(m_manager, "manager"));
        engine->rootContext()->setContextProperty(QStringLiteral("staffNotesScope"), &notesScope(m_staff, "staff"));
        engine->rootContext()->setContextProperty(QStringLiteral("reportsScope"), &reportsScope());
    }

private:
    using NotesScope = generalsettingstest::SignedInScope;
    // The notes page over an embedded store, signed in with a role.
    view_model::ProviderScope &notesScope(std::unique_ptr<NotesScope> &holder, const char *role)
    {
        // The holder member owns the scope, so the returned reference stays valid until the holder
        // is filled again or destroyed.
        holder = std::make_unique<NotesScope>(QString::fromLatin1(role));
        // The role names the database file, so manager and staff do not share notes.
        holder->container.overrideWithValue(core::documentStoreProvider,
                                            std::shared_ptr<docdb::DocumentStore>(std::make_shared<docdb::SqliteDocumentStore>(
                                                m_dir.filePath(QString::fromLatin1(role) + QStringLiteral(".sqlite")))));
        holder->container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("r1"));
        return holder->scope;
    }

    // One open table with a cover and nothing sent yet.
    view_model::ProviderScope &reportsScope()
    {
        m_reports = std::make_unique<NotesScope>(QString());
        orders::RoomTableState table;
        table.isOpen = true;
        table.covers = 2;
        const QList<orders::RoomTableState> tables{table};
        m_reports->container.overrideWithValue(orders::roomTablesProvider, tables);
        m_reports->container.overrideWithValue(orders::recentClosedRoomTablesProvider, QList<orders::RoomTableState>{});
        // The guard service takes a function that loads the tables. The lambda holds its own copy
        // of the list, as the local one is gone when the service calls it.
        m_reports->container.overrideWithValue(
            general_settings::reportFinalizationGuardServiceProvider,
            std::make_shared<general_settings::ReportFinalizationGuardService>([tables] { return ready(tables); }));
        return m_reports->scope;
    }
    // Takes the list by value so the coroutine frame owns it; a reference could dangle once the
    // caller returns.
    static QCoro::Task<QList<orders::RoomTableState>> ready(QList<orders::RoomTableState> tables) { co_return tables; }

    // Declared before the holders, so it is destroyed after them and the folder is removed once
    // their stores have been released.
    QTemporaryDir m_dir;
    std::unique_ptr<NotesScope> m_reports;
    std::unique_ptr<NotesScope> m_manager;
    std::unique_ptr<NotesScope> m_staff;
    std::unique_ptr<generalsettingstest::VersionPagesFixture> m_withLink;
    std::unique_ptr<generalsettingstest::VersionPagesFixture> m_withoutLink;
};

QUICK_TEST_MAIN_WITH_SETUP(general_settings_pages, VersionPagesSetup)

#include "version_pages_quick_main.moc"
