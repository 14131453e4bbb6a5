#pragma once

#include "kept_jobs.h"

#include "tests/support/faulty_document_store.h"

#include "support/fake_clock.h"
#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "features/printing/application/print_coordinator_service.h"
#include "features/printing/data/firestore_print_job_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace printingtest {

inline const QString kRestaurantId = QStringLiteral("resto_1");

// One device: its own connection to the shared database file, its own job store and coordinator.
struct JobsDevice {
    QString deviceId;
    std::shared_ptr<testsupport::FaultyDocumentStore> documents;
    // Behind `documents`: counts the jobs reads and listens hand over.
    std::shared_ptr<CountingDocumentStore> counted;
    // The database file's store under both, when the device has one.
    std::shared_ptr<docdb::SqliteDocumentStore> file;
    std::shared_ptr<printing::FirestorePrintJobStore> store;
    std::shared_ptr<printing::PrintCoordinatorService> coordinator;
};

class PrintJobsFixture : public ::testing::Test {
protected:
    PrintJobsFixture();

    JobsDevice makeDevice(const QString &deviceId);
    printing::Instant now() const { return printing::Instant{m_clock->nowMicros()}; }
    printing::Instant inSeconds(double seconds) const;
    QString databasePath() const;

    QTemporaryDir m_dir;
    std::shared_ptr<core::FakeClock> m_clock;
};

// A device's connection to the shared database file, with its job store and coordinator.
JobsDevice makeJobsDevice(const QString &deviceId, const QString &databasePath, std::shared_ptr<core::FakeClock> clock);
// The same on any store (a document server's, for one).
JobsDevice makeJobsDevice(const QString &deviceId, std::shared_ptr<docdb::DocumentStore> documents,
                          std::shared_ptr<core::FakeClock> clock);

// The start of the fake clock of every test.
QDateTime fixtureClockStart();

// A pending job of a network printer, created now, with a role in its payload.
printing::PrintJob networkJob(const QString &id, printing::Instant now, const QString &role = QStringLiteral("cuisine"));

// Pumps the event loop until the condition holds (or a generous wait ends).
bool waitUntil(const std::function<bool()> &condition);

} // namespace printingtest
