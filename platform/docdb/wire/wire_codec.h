#pragma once

#include "cbor_writer.h"

#include "platform/docdb/aggregate.h"
#include "platform/docdb/cloud_error.h"
#include "platform/docdb/query.h"
#include "platform/docdb/shared_container_facts.h"
#include "platform/docdb/transaction.h"
#include "platform/docdb/value.h"
#include "platform/docdb/write.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QList>
#include <QString>

#include <optional>

// The document server's frames in CBOR: values keep every type exact (integers and doubles
// apart, timestamps in microseconds, bytes, the write sentinels) under tags of our own.
// Every decoder throws docdb::CloudError "invalid-argument" for a malformed frame, and
// checks the nesting bound of valueRules before it recurses.
namespace docdb::wire {

inline constexpr int protocolVersion = 1;

QCborValue encodeValue(const Value &value);
// `level`: the nesting of the container holding the value (0 for a document's fields).
Value decodeValue(const QCborValue &cbor, int level = 0);
QCborMap encodeMap(const Map &map);
Map decodeMap(const QCborValue &cbor, int level = 0);

// Appended straight to bytes, as the values are (cbor_writer.h): without building a tree of
// the writes first (a whole order session per commit).
void appendWrites(QByteArray &out, const QList<Write> &writes);

// The bytes of the large fields of the documents written last, known by the identity of
// their shared data: a field a change leaves alone (an order's lines) is not written out
// again on the next commit. Whatever it serves is what appendValue would write. One thread
// at a time.
class RecentFieldBytes {
public:
    // appendValue(out, value), from memory when the same shared container was met lately.
    void append(QByteArray &out, const Value &value);

    qsizetype count() const { return m_bytes.count(); }

private:
    SharedContainerFacts<QByteArray> m_bytes;
};

// appendWrites with the top-level fields of each document served by `recent` when it can.
void appendWrites(QByteArray &out, const QList<Write> &writes, RecentFieldBytes &recent);
void appendReadVersions(QByteArray &out, const QList<ReadVersion> &reads);

QCborMap encodeWrite(const Write &write);
Write decodeWrite(const QCborValue &cbor);
QCborArray encodeWrites(const QList<Write> &writes);
QList<Write> decodeWrites(const QCborValue &cbor);

QCborMap encodeQuery(const Query &query);
Query decodeQuery(const QCborValue &cbor);

// The arguments of "aggregate": {"query", "sums": [sum...]}, sums checked. A sum over the whole
// answer is its field's name; one over a part of it {"name", "field", "where": [filter...]}.
struct AggregateRequest {
    Query query;
    QList<AggregateSum> sums;
};
QCborMap encodeAggregateRequest(const Query &query, const QList<AggregateSum> &sums);
AggregateRequest decodeAggregateRequest(const QCborMap &arguments);
// Its answer: {"count", "sums": {name: number}}.
QCborMap encodeAggregate(const AggregateAnswer &answer);
AggregateAnswer decodeAggregate(const QCborValue &cbor, const QList<AggregateSum> &sums);

QCborArray encodeReadVersions(const QList<ReadVersion> &reads);
QList<ReadVersion> decodeReadVersions(const QCborValue &cbor);

// {"tag", "code", "message"}
QCborMap encodeError(const CloudError &error);
CloudError decodeError(const QCborValue &cbor);

// A document in an answer or a push: {"path", "rev", "data"?}; no "data" when it does not exist.
struct WireDocument {
    QString path;
    qint64 revision = 0;
    std::optional<Map> data;
};
QCborMap encodeDocument(const WireDocument &document);
WireDocument decodeDocument(const QCborValue &cbor);
QCborArray encodeDocuments(const QList<WireDocument> &documents);
QList<WireDocument> decodeDocuments(const QCborValue &cbor);

// A whole frame to and from the bytes of one binary WebSocket message.
QByteArray toFrame(const QCborMap &frame);
// Throws "invalid-argument" when the bytes are not one CBOR map.
QCborMap fromFrame(const QByteArray &bytes);

// Reading fields of a decoded frame; each throws "invalid-argument" when the field is
// missing or of another type.
QString requireText(const QCborMap &map, QLatin1StringView key);
qint64 requireInteger(const QCborMap &map, QLatin1StringView key);
QCborMap requireMap(const QCborMap &map, QLatin1StringView key);
QCborArray requireArray(const QCborMap &map, QLatin1StringView key);

} // namespace docdb::wire
