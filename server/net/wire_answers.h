#pragma once

#include "commit_frame.h"

#include "server/store/stored_document.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QCborArray>
#include <QCborMap>

#include <initializer_list>
#include <utility>

namespace server::net {

// Answer parts shared by several operations, in the shape the devices decode.
QCborMap encodeStoredDocument(const StoredDocument &document);
QCborArray encodeStoredDocuments(const QList<StoredDocument> &documents);

// The same, as CBOR bytes written in one pass: the bytes of encodeStoredDocument(...).toCbor(),
// without building a tree of QCborValues first (a 6 KB document in a fraction of the time).
QByteArray storedDocumentCbor(const StoredDocument &document);
QByteArray storedDocumentsCbor(const QList<StoredDocument> &documents);
// The same bytes for a document a set wrote whole from `sent`: the data as sent, its server
// timestamps replaced by the values stored.
QByteArray storedDocumentCbor(const StoredDocument &document, const SentData &sent);
// Both appended to `out`.
void appendStoredDocumentCbor(QByteArray &out, const StoredDocument &document);
void appendStoredDocumentCbor(QByteArray &out, const StoredDocument &document, const SentData &sent);

// The bytes of a frame in parts sent one after the other: the documents of a large answer,
// encoded once on the worker, go to the socket as they are rather than copied into a whole
// (and again around it) on their way. Small pieces are joined; large ones stay parts.
class FrameParts {
public:
    FrameParts() = default;
    FrameParts(QByteArray bytes) { append(std::move(bytes)); }

    void append(QByteArray bytes);
    // Before everything (a frame's head around its "ok" value).
    void prepend(const QByteArray &head);
    qsizetype size() const { return m_size; }
    const QByteArrayList &parts() const { return m_parts; }
    QByteArray joined() const { return m_parts.join(); }

    // From this size a piece is kept as a part of its own.
    static constexpr qsizetype ownPartBytes = 16 * 1024;

private:
    QByteArrayList m_parts;
    qsizetype m_size = 0;
};

// A CBOR map of text keys to values already encoded, in the order given, written after
// `prefix` (the start of the frame around it, say).
QByteArray cborMap(std::initializer_list<std::pair<QLatin1StringView, QByteArray>> entries, QByteArray prefix = {});
// The CBOR bytes of a value as the answers write it: wire::encodeValue(value).toCbor() but
// for the payload of a NaN, kept.
QByteArray cborOf(const docdb::Value &value);
// The head of a CBOR unsigned integer `count`, text of `count` bytes, array or map of `count`
// items, or tag `count`, in its shortest form.
enum class CborMajor : quint8 { Unsigned = 0, Text = 3, Array = 4, Map = 5, Tag = 6 };
void appendCborHead(QByteArray &out, CborMajor major, quint64 count);

} // namespace server::net
