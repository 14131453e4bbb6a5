#pragma once

#include "platform/auth/remote/remote_auth_service.h"
#include "platform/docdb/remote/remote_link.h"
#include "platform/docdb/server_reach.h"
#include "platform/kvstore/file_key_value_store.h"
#include "platform/state/provider_container.h"
#include "tests/support/forwarding_document_store.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace core {
class Clock;
}

namespace remoteflows {

// The store of a device whose copy of the application was altered to believe that its
// account is an administrator: once told to, its reads of that account's member record say
// "admin". Only the server then stands between the account and the administrators' writes.
class SelfPromotingStore final : public testsupport::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    void claimAdminAt(const QString &memberPath) { m_claimedPath = memberPath; }

    QCoro::Task<docdb::DocumentSnapshot> getDocument(const QString &path, docdb::Source source) override;

private:
    QString m_claimedPath;
};

// One installation of the application: its link to the server, its document store (with
// its own cache folder) and accounts over that link, and its providers.
struct RemoteDevice {
    // The device clock defaults to the system's; dataFolder, its local data (a folder of
    // its own when empty).
    RemoteDevice(const QUrl &serverUrl, std::shared_ptr<const core::Clock> clock = {}, const QString &dataFolder = {});
    ~RemoteDevice();
    RemoteDevice(const RemoteDevice &) = delete;
    RemoteDevice &operator=(const RemoteDevice &) = delete;

    QTemporaryDir folder;
    QString dataPath;
    std::shared_ptr<docdb::remote::RemoteLink> link;
    std::shared_ptr<kvstore::FileKeyValueStore> local;
    std::shared_ptr<SelfPromotingStore> store;
    std::shared_ptr<auth::RemoteAuthService> auth;
    // Last, so that the providers go before what they hold.
    std::unique_ptr<state::ProviderContainer> container;
};

} // namespace remoteflows
