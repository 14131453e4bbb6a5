#pragma once

#include "platform/docdb/document_store.h"
#include "platform/kvstore/key_value_store.h"

#include <QString>

#include <memory>

namespace rush {

// A device broken on purpose, to show that the checker catches what it is meant to. Only a
// build configured with ORVANEL_RUSH_DELIBERATE_FAULT compiles a real fault; otherwise these
// hand back what they are given.

// The restaurant's documents as the device's services see them.
std::shared_ptr<docdb::DocumentStore> withDeliberateStoreFault(std::shared_ptr<docdb::DocumentStore> documents);
// The boxes the print queue keeps its jobs and markers in.
std::shared_ptr<kvstore::KeyValueStore> withDeliberateBoxFault(std::shared_ptr<kvstore::KeyValueStore> boxes);
// The fault compiled in, empty when none.
QString deliberateFaultName();

} // namespace rush
