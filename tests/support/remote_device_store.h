#pragma once

#include "platform/docdb/remote/remote_document_store.h"
#include "platform/docdb/remote/remote_link.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace testsupport {

// One device on a document server: its own link and, when a folder is given, its own cache.
// Callers link docdb_remote.
inline std::unique_ptr<docdb::remote::RemoteDocumentStore> openRemoteDevice(const QUrl &url,
                                                                            const QString &cacheFolder)
{
    docdb::remote::LinkOptions link;
    link.url = url;
    docdb::remote::RemoteStoreOptions options;
    options.link = std::make_shared<docdb::remote::RemoteLink>(link);
    options.serverUrl = url;
    options.cacheFolder = cacheFolder;
    return std::make_unique<docdb::remote::RemoteDocumentStore>(options);
}

} // namespace testsupport
