#pragma once

#include "platform/docdb/document_store.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace core {

// What a session resolution read: each document's data, or nullopt when it did not exist.
using SeenDocuments = QHash<QString, std::optional<docdb::Map>>;

// Listens to a set of documents and reports every change of them. A newly followed
// document's first snapshot is a change only when it differs from what was seen when
// the set was chosen (a change that landed between that read and the listener), so
// following the documents a resolution has just read does not resolve again.
class FollowedDocuments {
public:
    FollowedDocuments(docdb::DocumentStore &store, std::function<void()> onChange);

    // Keeps the listeners of paths still followed, starts the new ones, stops the others.
    void follow(const QStringList &paths, const SeenDocuments &seen);
    void clear();

private:
    void listen(const QString &path, std::optional<std::optional<docdb::Map>> seen);

    docdb::DocumentStore &m_store;
    std::function<void()> m_onChange;
    std::map<QString, docdb::ListenerRegistration> m_listeners;
};

} // namespace core
