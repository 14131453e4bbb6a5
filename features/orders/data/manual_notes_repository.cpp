/*
 * Reads, watches and saves the single settings document that holds a restaurant's notes
 * dictionary. Both ways of reading go through ManualNotesDictionary::fromMap and pass nullopt when
 * the document does not exist, so the model alone decides what a missing dictionary looks like.
 * Saving hands the injected clock's time to the model and merges the resulting map.
 */
#include "manual_notes_repository.h"

#include "core/session/document_watch.h"
#include "platform/docdb/document_path.h"

namespace orders {

ManualNotesRepository::ManualNotesRepository(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                                             std::function<QDateTime()> now)
    : m_store(std::move(store)), m_restaurantId(std::move(restaurantId)), m_now(std::move(now))
{
}

QString ManualNotesRepository::documentPath() const
{
    const QString restaurant = docdb::paths::child(QStringLiteral("restaurants"), m_restaurantId);
    const QString settings = docdb::paths::child(restaurant, QStringLiteral("settings"));
    return docdb::paths::child(settings, QStringLiteral("manual_notes_dictionary"));
}

state::Stream<ManualNotesDictionary> ManualNotesRepository::watch() const
{
    return core::watchDocument(m_store, documentPath(), [](const docdb::DocumentSnapshot &snapshot) {
        return ManualNotesDictionary::fromMap(snapshot.exists ? std::optional(snapshot.data) : std::nullopt);
    });
}

QCoro::Task<ManualNotesDictionary> ManualNotesRepository::fetch()
{
    // Held in the coroutine frame, so the store outlives the wait even if the repository is
    // destroyed meanwhile.
    const std::shared_ptr<docdb::DocumentStore> store = m_store;
    auto reading = store->getDocument(documentPath());
    const auto snapshot = co_await reading;
    co_return ManualNotesDictionary::fromMap(snapshot.exists ? std::optional(snapshot.data) : std::nullopt);
}

QCoro::Task<void> ManualNotesRepository::save(ManualNotesDictionary dictionary)
{
    const std::shared_ptr<docdb::DocumentStore> store = m_store;
    const docdb::Map data = dictionary.toMap(m_now());
    // A merge, so fields of the document that this map does not name are kept.
    auto write = store->merge(documentPath(), data);
    co_await write;
}

} // namespace orders
