#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace server::net {

// The envelope of a request frame: what the main thread needs to queue and route it.
struct FrameHead {
    std::optional<quint64> id; // nullopt: missing, or not a non-negative integer
    std::optional<QString> op; // nullopt: missing, or not text
};

// Reads "id" and "op" from the top-level map of a frame, skipping the other values without
// decoding them, and stops once both are found: the rest of a large frame is decoded (and
// checked) on a worker. Throws docdb::CloudError "invalid-argument" when the bytes do not
// start a CBOR map, or break off before both are found.
FrameHead readFrameHead(const QByteArray &frame);

} // namespace server::net
