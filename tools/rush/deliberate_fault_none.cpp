/*
 * Satisfies the same interface with no fault at all: both stores come back unwrapped and the name
 * is empty.
 */
#include "deliberate_fault.h"

namespace rush {

std::shared_ptr<docdb::DocumentStore> withDeliberateStoreFault(std::shared_ptr<docdb::DocumentStore> documents)
{
    return documents;
}

std::shared_ptr<kvstore::KeyValueStore> withDeliberateBoxFault(std::shared_ptr<kvstore::KeyValueStore> boxes)
{
    return boxes;
}

QString deliberateFaultName()
{
    return {};
}

} // namespace rush
