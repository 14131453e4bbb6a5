#pragma once

#include "shared_container_facts.h"
#include "write.h"

#include <optional>

namespace docdb {

// Applies one write to a document, resolving the write markers; shared by
// every backend so that they agree on merge, update and marker rules.
class WriteApplier {
public:
    // Checks the document path, every field name and, for an update, every field path
    // segment, and the data's nesting; throws CloudError "invalid-argument".
    static void validate(const Write &write);
    // The same, with the large values found valid before looked up in `checked` (the deepest
    // level each passed at: a value valid there is valid at any level above).
    static void validate(const Write &write, SharedContainerFacts<int> &checked);

    // The document after the write; nullopt when it does not exist afterwards.
    // Throws "not-found" for an update of a missing document and
    // "invalid-argument" for a marker where it is not allowed.
    static std::optional<Map> apply(const std::optional<Map> &current, const Write &write, Timestamp serverTime);

    // The current time at microsecond precision, given to every marker of one commit.
    static Timestamp now();
};

} // namespace docdb
