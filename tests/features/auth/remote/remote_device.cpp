/*
 * Builds a test device against a server URL and hands its store, accounts and key-value data to
 * the providers as overrides. The store sits behind a wrapper that can change one field of one
 * record as it is read.
 */
#include "remote_device.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "platform/docdb/remote/remote_document_store.h"

namespace remoteflows {

QCoro::Task<docdb::DocumentSnapshot> SelfPromotingStore::getDocument(const QString &path, docdb::Source source)
{
    docdb::DocumentSnapshot snapshot = co_await m_inner->getDocument(path, source);
    // An empty claimed path means no claim. A missing record stays missing, since the role goes
    // only into a snapshot that exists.
    if (!m_claimedPath.isEmpty() && path == m_claimedPath && snapshot.exists)
        snapshot.data.insert(QStringLiteral("role"), QStringLiteral("admin"));
    co_return snapshot;
}

// Members are built in the header's order: dataPath needs folder, and local, store and auth need
// what precedes them.
RemoteDevice::RemoteDevice(const QUrl &serverUrl, std::shared_ptr<const core::Clock> clock, const QString &dataFolder)
    : dataPath(dataFolder.isEmpty() ? folder.path() : dataFolder),
      link(std::make_shared<docdb::remote::RemoteLink>(docdb::remote::LinkOptions{serverUrl, {}})),
      local(std::make_shared<kvstore::FileKeyValueStore>(dataPath + QStringLiteral("/boxes"))),
      store(std::make_shared<SelfPromotingStore>(std::make_shared<docdb::remote::RemoteDocumentStore>(
          docdb::remote::RemoteStoreOptions{link, serverUrl, dataPath + QStringLiteral("/cache")}))),
      auth(std::make_shared<auth::RemoteAuthService>(link, *local)),
      container(std::make_unique<state::ProviderContainer>())
{
    container->overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(store));
    container->overrideWithValue(core::firebaseAuthProvider, std::shared_ptr<auth::AuthService>(auth));
    container->overrideWithValue(core::keyValueStoreProvider, std::shared_ptr<kvstore::KeyValueStore>(local));
    if (clock)
        container->overrideWithValue(core::clockProvider, std::move(clock));
}

RemoteDevice::~RemoteDevice()
{
    // The providers share auth, so they let go of it first; auth was built on *local, which is
    // still alive here.
    container.reset();
    auth.reset();
}

} // namespace remoteflows
