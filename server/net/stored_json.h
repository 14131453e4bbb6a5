#pragma once

#include "commit_frame.h"

#include "server/store/stored_document.h"

#include <optional>

namespace server::net {

// The stored JSON form of a set's data written straight from the bytes it was sent as: the
// text docdb::JsonValueCodec writes for the document once stored (its server timestamps left
// for the commit to put in) and for its indexed fields, without a tree of values in between.
// nullopt for bytes outside what decodePlainCommitFrame takes as reusable.
std::optional<StoredJson> storedJson(const SentData &sent);

} // namespace server::net
