#pragma once

#include "features/orders/domain/manual_notes_dictionary.h"
#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace orders {

// The notes dictionary of one restaurant: restaurants/{id}/settings/manual_notes_dictionary.
class ManualNotesRepository {
public:
    ManualNotesRepository(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                          std::function<QDateTime()> now);

    QString documentPath() const;
    // One dictionary per snapshot, metadata changes included, so a local save shows at
    // once; a "notes" key that is not a list reports an error for that snapshot.
    state::Stream<ManualNotesDictionary> watch() const;
    // Merges the notes and the time of the save; other keys of the document are kept.
    QCoro::Task<void> save(ManualNotesDictionary dictionary);

private:
    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
    std::function<QDateTime()> m_now;
};

} // namespace orders
