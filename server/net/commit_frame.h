#pragma once

#include "server/store/stored_document.h"

#include <QByteArray>

#include <optional>

namespace server::net {

// The CBOR of a set's data as the device sent it, when those are the very bytes the server
// writes for the data once stored, but for the top-level server timestamps it holds (each
// left as the marker sent, at `offset` in `cbor`, `size` bytes long): answers reuse them.
struct SentData {
    struct Stamp {
        QString field;
        qsizetype offset = 0;
        qsizetype size = 0;
    };
    // A top-level field: where its name and value are in `cbor`, and the field as the stored
    // JSON writes it ("name":value) when known (never for a server timestamp).
    struct Field {
        qsizetype nameOffset = 0;
        qsizetype nameSize = 0;
        qsizetype valueOffset = 0;
        std::optional<QByteArray> member;
        bool plain = false; // a value the indexed fields hold
    };
    QByteArray cbor;
    qsizetype fieldCount = 0;
    QList<Stamp> stamps;
    QList<Field> fields; // in order
};

// The arguments of a commit read straight from its frame's bytes, for the plain frames devices
// send (definite lengths, known fields, no duplicate names, values of the protocol's types):
// the same request wire::fromFrame and the wire decoders give, in a fraction of the time.
// nullopt for anything else, damaged or not, which the full decoders then judge.
// `sentData`, when given, receives one entry per write: its data as sent, when reusable.
std::optional<CommitRequest> decodePlainCommitFrame(const QByteArray &frame,
                                                    QList<std::optional<SentData>> *sentData = nullptr);

} // namespace server::net
