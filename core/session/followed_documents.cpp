#include "followed_documents.h"

#include <QSet>

#include <memory>

namespace core {

FollowedDocuments::FollowedDocuments(docdb::DocumentStore &store, std::function<void()> onChange)
    : m_store(store), m_onChange(std::move(onChange))
{
}

void FollowedDocuments::follow(const QStringList &paths, const SeenDocuments &seen)
{
    const QSet<QString> wanted(paths.begin(), paths.end());
    std::erase_if(m_listeners, [&wanted](const auto &entry) { return !wanted.contains(entry.first); });
    for (const QString &path : wanted) {
        if (m_listeners.count(path) != 0)
            continue;
        const auto found = seen.constFind(path);
        listen(path, found == seen.constEnd() ? std::nullopt : std::optional(*found));
    }
}

void FollowedDocuments::clear()
{
    m_listeners.clear();
}

void FollowedDocuments::listen(const QString &path, std::optional<std::optional<docdb::Map>> seen)
{
    // The first snapshot is compared with what was seen; a document not read then is
    // only followed from its next change.
    auto first = std::make_shared<bool>(true);
    auto onChange = m_onChange;
    m_listeners[path] = m_store.listenDocument(
        path, docdb::ListenOptions{},
        [first, seen, onChange](const docdb::DocumentSnapshot &snapshot) {
            if (std::exchange(*first, false)) {
                const std::optional<docdb::Map> now =
                    snapshot.exists ? std::optional(snapshot.data) : std::nullopt;
                if (!seen || *seen == now)
                    return;
            }
            onChange();
        },
        [](const docdb::CloudError &) {
            // A document that cannot be followed leaves the session to the token changes.
        });
}

} // namespace core
