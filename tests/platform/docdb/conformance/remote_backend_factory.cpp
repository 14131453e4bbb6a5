/*
 * Lets the conformance tests run against a document server reached by URL. The registration object
 * at the end is built during static initialisation and passes the factory on. Each test database
 * owns one server, and its stores share that server but not a cache folder. The URL from
 * peerArguments is what openFromArguments expects back as its first argument.
 */
#include "backend_factory.h"

#include "support/document_server_process.h"
#include "support/remote_device_store.h"

#include <QTemporaryDir>

namespace conformance {

namespace {

std::unique_ptr<docdb::DocumentStore> openRemote(const QUrl &url, const QString &cacheFolder)
{
    return testsupport::openRemoteDevice(url, cacheFolder);
}

// A document server of its own on a fresh schema, every request allowed; each store
// object is another device, with its own link and cache folder.
class RemoteTestDatabase final : public TestDatabase {
public:
    std::unique_ptr<docdb::DocumentStore> openStore() override
    {
        // The counter goes up before use, so the first store gets folder "1" and the second "2".
        // With a shared folder they would no longer be separate devices.
        return openRemote(m_server.url(), m_dir.filePath(QString::number(++m_stores)));
    }
    QStringList peerArguments() const override { return {m_server.url().toString()}; }

private:
    static testsupport::DocumentServerProcess::Options openRules()
    {
        testsupport::DocumentServerProcess::Options options;
        options.openRules = true;
        return options;
    }

    testsupport::DocumentServerProcess m_server{openRules()};
    QTemporaryDir m_dir;
    int m_stores = 0;
};

class RemoteBackendFactory final : public BackendFactory {
public:
    QString name() const override { return QStringLiteral("remote"); }
    QString unavailableReason() const override { return testsupport::DocumentServerProcess::unavailableReason(); }
    std::unique_ptr<TestDatabase> createDatabase() override { return std::make_unique<RemoteTestDatabase>(); }
    std::unique_ptr<docdb::DocumentStore> openFromArguments(const QStringList &arguments) override
    {
        // With an empty list, value(0) yields an empty string, and so an empty URL, instead of an
        // out-of-range access.
        return openRemote(QUrl(arguments.value(0)), QString());
    }
};

const BackendRegistration registration(std::make_shared<RemoteBackendFactory>());

} // namespace

} // namespace conformance
