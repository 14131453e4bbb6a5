#pragma once

#include "features/general_settings/domain/app_release_info.h"

#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace general_settings {

// Reads app_release/current, the release policy shared by every restaurant.
class AppVersionService {
public:
    static QString releaseDocumentPath() { return QStringLiteral("app_release/current"); }

    explicit AppVersionService(std::shared_ptr<docdb::DocumentStore> store);

    // One read; none when the document is missing, refused, or unreachable even from the cache.
    QCoro::Task<std::optional<AppReleaseInfo>> fetchCurrentRelease() const;
    // The result of one read, then the end: later changes are not followed.
    state::Stream<std::optional<AppReleaseInfo>> watchCurrentRelease() const;

private:
    std::shared_ptr<docdb::DocumentStore> m_store;
};

} // namespace general_settings
