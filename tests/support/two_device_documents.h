#pragma once

#include "support/document_server_process.h"
#include "support/remote_device_store.h"

#include "platform/docdb/sqlite/sqlite_document_store.h"

#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// Where the devices of a two-devices test keep their documents.
enum class Backend { embedded, remote };

// The documents of a test's devices: one embedded file they share, or a document server
// (every path open) each reaches through its own link and cache. Callers link docdb_sqlite
// and docdb_remote, and skip the remote case first when no server can start
// (ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER).
class TwoDeviceDocuments {
public:
    explicit TwoDeviceDocuments(Backend backend)
    {
        if (backend == Backend::remote) {
            DocumentServerProcess::Options options;
            options.openRules = true;
            m_server = std::make_unique<DocumentServerProcess>(options);
        }
    }

    std::shared_ptr<docdb::DocumentStore> open(const QString &device)
    {
        if (m_server)
            return openRemoteDevice(m_server->url(), m_dir.filePath(device));
        return std::make_shared<docdb::SqliteDocumentStore>(m_dir.filePath(QStringLiteral("shared.sqlite")));
    }

    QString folder(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DocumentServerProcess> m_server;
};

inline const char *backendName(Backend backend)
{
    return backend == Backend::embedded ? "Embedded" : "Remote";
}

} // namespace testsupport
