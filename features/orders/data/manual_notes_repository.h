/*
 * Declares the document-backed ManualNotesStore, which shares ownership of the document store and
 * takes its clock as a function, so that the time of a save can be set from outside.
 */
#pragma once

#include "features/orders/application/manual_notes_store.h"

#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace orders {

// The notes dictionary of one restaurant: restaurants/{id}/settings/manual_notes_dictionary.
class ManualNotesRepository : public ManualNotesStore {
public:
    ManualNotesRepository(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                          std::function<QDateTime()> now);

    QString documentPath() const;
    state::Stream<ManualNotesDictionary> watch() const override;
    QCoro::Task<ManualNotesDictionary> fetch() override;
    QCoro::Task<void> save(ManualNotesDictionary dictionary) override;

private:
    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
    // Called on each save; an empty function would throw std::bad_function_call there.
    std::function<QDateTime()> m_now;
};

} // namespace orders
