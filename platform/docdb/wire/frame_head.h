#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace docdb::wire {

// What a frame says of itself, read from its top-level map without decoding the values: the
// server queues and routes a request by it, a device hands a plain answer to its caller.
struct FrameHead {
    std::optional<quint64> id; // the first "id"; nullopt: missing, or not a non-negative 64-bit integer
    std::optional<QString> op; // the first "op"; nullopt: missing, or not text
    bool hasOk = false;
    bool hasOther = false; // "push" or "error"
    // Read whole: a map of text keys, definite lengths all through, nothing after it.
    bool regular = false;
};

enum class FrameReach {
    // Stops once "id" and "op" are found: the rest of a large request is decoded (and checked)
    // on a worker. Lengths of any kind; throws docdb::CloudError "invalid-argument" when the
    // bytes do not start a CBOR map, or break off before both are found.
    envelope,
    // Every byte stepped over, as the encoders write them; never throws: anything else reads
    // as not regular.
    whole,
};

FrameHead readFrameHead(QByteArrayView frame, FrameReach reach);

} // namespace docdb::wire
