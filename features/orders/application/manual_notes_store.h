#pragma once

#include "features/orders/domain/manual_notes_dictionary.h"

#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

namespace orders {

// The notes dictionary of one restaurant, as the controller and the order page reach it;
// the data layer keeps the document.
class ManualNotesStore {
public:
    virtual ~ManualNotesStore() = default;

    // One dictionary per snapshot, metadata changes included, so a local save shows at
    // once; a "notes" key that is not a list reports an error for that snapshot.
    virtual state::Stream<ManualNotesDictionary> watch() const = 0;
    // The stored dictionary, read at once (not the one a screen holds); a read failure or
    // a "notes" key that is not a list reaches the caller.
    virtual QCoro::Task<ManualNotesDictionary> fetch() = 0;
    // Merges the notes and the time of the save; other keys of the document are kept.
    virtual QCoro::Task<void> save(ManualNotesDictionary dictionary) = 0;
};

} // namespace orders
