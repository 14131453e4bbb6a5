/*
 * Prepares what the printer page tests run on: one provider container for a manager and one for a
 * staff member, both using the same SQLite file, key-value boxes and fake clock. The constructor
 * opens the store and the authentication service, configures the two containers, and only then
 * saves the printer settings through the manager's repository. The print queue does not go through
 * the store: each container is given a fixed list of sample jobs dated from the clock.
 */
#pragma once

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/auth/application/auth_providers.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "features/printing/application/printer_settings_providers.h"
#include "platform/auth/sqlite_auth_service.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "platform/kvstore/file_key_value_store.h"
#include "platform/state/provider_container.h"

#include "support/run_task.h"

#include <QTemporaryDir>

#include <memory>

namespace printingtest {

// Two devices of one restaurant over a real SQLite file: a manager's and a staff
// member's. The cash printer is a network printer with a buzzer, the bar printer is
// disabled, the kitchen has none; the queue holds one waiting, one failed and one sent job.
class PrinterPagesFixture {
public:
    PrinterPagesFixture()
    {
        // Member initialisers have run by now, so m_dir and m_boxes are ready. The store and the
        // authentication service open the same file.
        const QString database = m_dir.filePath(QStringLiteral("orvanel.sqlite"));
        m_store = std::make_shared<docdb::SqliteDocumentStore>(database);
        m_auth = std::make_shared<auth::SqliteAuthService>(database, *m_boxes);
        configure(manager, true);
        configure(staff, false);
        // Must come after configure(): the repository read from the manager's container needs the
        // store set there.
        seedSettings();
    }

    state::ProviderContainer manager;
    state::ProviderContainer staff;
    // Each scope is built on its container, so the containers are declared first.
    view_model::ProviderScope managerScope{manager};
    view_model::ProviderScope staffScope{staff};

    // Static and given the time, so a test can build the same list again, change one job and
    // compare. Tests pick jobs by index, so the order must stay waiting, failed, sent.
    static QList<printing::PrinterQueuedJob> sampleJobs(const QDateTime &now)
    {
        using printing::PrinterQueuedJob;
        using printing::PrinterQueuedJobStatus;
        // Turns minutes into a past time: with now at 12:00, at(3) is 11:57.
        const auto at = [&now](int minutesAgo) { return docdb::Timestamp::fromDateTime(now.addSecs(-60 * minutesAgo)); };
        // The status is left at its default, which the queue page counts as pending.
        PrinterQueuedJob waiting;
        waiting.id = QStringLiteral("job-waiting");
        waiting.role = printing::PrinterRole::bar;
        waiting.createdAt = at(3);
        waiting.updatedAt = at(2);
        PrinterQueuedJob failed;
        failed.id = QStringLiteral("job-failed");
        failed.role = printing::PrinterRole::cuisine;
        failed.ticketKind = QStringLiteral("Bon cuisine");
        failed.ticketLabel = QStringLiteral("Table 4");
        failed.status = PrinterQueuedJobStatus::failed;
        failed.attempts = 2;
        failed.deviceId = QStringLiteral("a1b2c3d4");
        failed.createdAt = at(10);
        failed.updatedAt = at(9);
        // The page is expected to show this text without the blanks at its ends.
        failed.lastMessage = QStringLiteral("  Connexion refusee par l'imprimante  ");
        PrinterQueuedJob sent;
        sent.id = QStringLiteral("job-sent");
        sent.role = printing::PrinterRole::caisse;
        sent.ticketLabel = QStringLiteral("Table 7");
        sent.status = PrinterQueuedJobStatus::sent;
        sent.attempts = 1;
        sent.createdAt = at(30);
        sent.updatedAt = at(29);
        return {waiting, failed, sent};
    }

private:
    // Both containers get the same overrides; canManage is the one value that differs.
    void configure(state::ProviderContainer &container, bool canManage)
    {
        container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(m_store));
        container.overrideWithValue(core::activeRestaurantScopeProvider, QStringLiteral("r1"));
        container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(m_clock));
        container.overrideWithValue(core::keyValueStoreProvider, std::shared_ptr<kvstore::KeyValueStore>(m_boxes));
        container.overrideWithValue(core::firebaseAuthProvider, std::shared_ptr<auth::AuthService>(m_auth));
        container.overrideWithValue(auth::canManagePrintersProvider, canManage);
        // The list is computed once, here. Moving the clock or saving to the store does not change
        // it; a test replaces it by overriding the provider again.
        container.overrideWithValue(printing::printerQueuedJobsProvider, sampleJobs(m_clock->now()));
    }

    void seedSettings()
    {
        auto repository = manager.read(printing::printerSettingsRepositoryProvider);
        // The port and paper width keep their defaults, which the pages show as 9100 and 80 mm.
        printing::PrinterConfig caisse;
        caisse.ip = QStringLiteral("192.168.1.50");
        caisse.enabled = true;
        caisse.buzzer = caisse.buzzer.copyWith({.enabled = true, .repeatCount = 2});
        testsupport::runTask(repository->saveRoleConfig(caisse, printing::PrinterRole::caisse));
        // enabled is not set, so the default applies and the bar printer is stored as disabled.
        printing::PrinterConfig bar;
        bar.ip = QStringLiteral("192.168.1.60");
        bar.paperWidth = printing::PrinterPaperWidth::mm58;
        bar.name = QStringLiteral("Comptoir");
        testsupport::runTask(repository->saveRoleConfig(bar, printing::PrinterRole::bar));
    }

    // Declared before m_boxes, whose initialiser takes its path from this directory.
    QTemporaryDir m_dir;
    std::shared_ptr<core::FakeClock> m_clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime));
    std::shared_ptr<docdb::SqliteDocumentStore> m_store;
    std::shared_ptr<kvstore::FileKeyValueStore> m_boxes =
        std::make_shared<kvstore::FileKeyValueStore>(m_dir.filePath(QStringLiteral("boxes")));
    std::shared_ptr<auth::SqliteAuthService> m_auth;
};

} // namespace printingtest
