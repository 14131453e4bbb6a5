#pragma once

#include "commit_frame.h"

#include "server/store/stored_document.h"

#include <optional>

namespace server::net {

// The stored JSON form of a set's data, put together from the JSON of its fields the decoder
// noted: the text of the document once stored (its server timestamps left for the commit to
// put in) and of its indexed fields. nullopt when a field's JSON is not known.
std::optional<StoredJson> storedJson(const SentData &sent);

} // namespace server::net
