/*
 * Creates the link from the stored options on the first request and gives every later caller the
 * same one.
 */
#include "platform/plugins/remote/remote_backend.h"

namespace plugins {

RemoteBackend::RemoteBackend(docdb::remote::LinkOptions options)
    : m_options(std::move(options))
{
}

std::shared_ptr<docdb::remote::RemoteLink> RemoteBackend::link()
{
    if (!m_link)
        m_link = std::make_shared<docdb::remote::RemoteLink>(m_options);
    return m_link;
}

} // namespace plugins
