#pragma once

#include "platform/docdb/sqlite/sqlite_document_store.h"
#include "tests/support/faulty_document_store.h"

#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A real store in a temporary folder, behind the fault-injecting decorator.
struct TestStore {
    QTemporaryDir dir;
    std::shared_ptr<FaultyDocumentStore> store = std::make_shared<FaultyDocumentStore>(
        std::make_shared<docdb::SqliteDocumentStore>(dir.filePath(QStringLiteral("store.sqlite"))));
};

} // namespace testsupport
