#pragma once

#include "platform/docdb/remote/remote_link.h"

#include <memory>

namespace plugins {

// The one link of this process to the document server, shared by the document store and
// the accounts: one WebSocket, one signed-in account.
class RemoteBackend {
public:
    explicit RemoteBackend(docdb::remote::LinkOptions options);

    const docdb::remote::LinkOptions &options() const { return m_options; }
    // Made on first use, so that building the plug-ins does not connect; it lives on the
    // thread that first asks (the application's), whose event loop serves it.
    std::shared_ptr<docdb::remote::RemoteLink> link();

private:
    docdb::remote::LinkOptions m_options;
    std::shared_ptr<docdb::remote::RemoteLink> m_link;
};

} // namespace plugins
