#pragma once

#include "server/store/stored_document.h"

#include <QByteArray>

#include <optional>

namespace server::net {

// The arguments of a commit read straight from its frame's bytes, for the plain frames devices
// send (definite lengths, known fields, no duplicate names, values of the protocol's types):
// the same request wire::fromFrame and the wire decoders give, in a fraction of the time.
// nullopt for anything else, damaged or not, which the full decoders then judge.
std::optional<CommitRequest> decodePlainCommitFrame(const QByteArray &frame);

} // namespace server::net
