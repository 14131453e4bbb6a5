/*
 * Reads the release document and turns it into an optional release; one coroutine serves both the
 * direct call and the stream. A missing document and the tolerated error codes give an empty
 * result, while other cloud errors and unreadable numbers in the document leave as exceptions.
 */
#include "app_version_service.h"

#include "core/session/cache_fallback_read.h"
#include "platform/docdb/cloud_error.h"

namespace general_settings {

namespace {

// Codes after which the application runs on as if nothing were published.
bool meansNoRelease(const QString &code)
{
    return code == QLatin1String("permission-denied") || docdb::isCacheFallbackCode(code);
}

// Holds its own shared pointer to the store, which therefore outlives the await even if the
// service is destroyed meanwhile.
QCoro::Task<std::optional<AppReleaseInfo>> fetchRelease(std::shared_ptr<docdb::DocumentStore> store)
{
    std::optional<docdb::DocumentSnapshot> snapshot;
    try {
        auto reading = core::readWithCacheFallback(*store, AppVersionService::releaseDocumentPath());
        snapshot.emplace(co_await reading);
    } catch (const docdb::CloudError &error) {
        if (!meansNoRelease(error.code()))
            throw;
    }
    // A tolerated error left `snapshot` empty and ends here like a missing document.
    if (!snapshot || !snapshot->exists)
        co_return std::nullopt;
    co_return AppReleaseInfo::fromMap(snapshot->data);
}

} // namespace

AppVersionService::AppVersionService(std::shared_ptr<docdb::DocumentStore> store) : m_store(std::move(store)) {}

QCoro::Task<std::optional<AppReleaseInfo>> AppVersionService::fetchCurrentRelease() const
{
    return fetchRelease(m_store);
}

state::Stream<std::optional<AppReleaseInfo>> AppVersionService::watchCurrentRelease() const
{
    return state::Stream<std::optional<AppReleaseInfo>>::fromTask(fetchRelease(m_store));
}

} // namespace general_settings
