#pragma once

#include "commit_frame.h"

#include "server/store/stored_document.h"

#include <optional>

namespace server::net {

// The JSON docdb::JsonValueCodec writes for one value, written straight from the CBOR the
// server writes for it (a top-level field of a set's data, no server timestamp): no tree of
// values in between. `plain`: set for a value the indexed fields hold. nullopt for anything else.
std::optional<QByteArray> valueJson(QByteArrayView cbor, bool &plain);

// A field of a map as that JSON writes it: its name quoted, a colon, its value's JSON.
QByteArray memberJson(QByteArrayView name, QByteArrayView valueJson);

// The stored JSON form of a set's data, put together from the JSON of its fields the decoder
// noted: the text of the document once stored (its server timestamps left for the commit to
// put in) and of its indexed fields. nullopt when a field's JSON is not known.
std::optional<StoredJson> storedJson(const SentData &sent);

} // namespace server::net
