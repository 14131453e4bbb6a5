#pragma once

#include "platform/docdb/wire/wire_codec.h"

#include <QByteArray>
#include <QCborValue>
#include <QList>
#include <QString>

namespace docdb::remote {

// The answer to a commit, read from its frame ({"id", "ok": {...}}) without building its
// documents: a document the commit set whole is known from the write, so its data, a whole
// order session, is only stepped over. The rest is decoded when asked for.
class CommitAnswer {
public:
    // One document of "docs": what is needed to tell whether it must be decoded, and where
    // it lies in the frame.
    struct Document {
        QString path;
        QCborValue revision;
        bool dataIsMap = false;
        QByteArray cbor; // the whole document
    };

    // An "ok" that is not a map reads as an empty answer (not applied, no documents).
    // Throws CloudError "invalid-argument" when the bytes are not CBOR.
    static CommitAnswer read(const QByteArray &frame);

    bool applied() const { return m_applied.toBool(); }
    bool again() const { return m_again.toBool(); }
    qint64 seq() const { return m_seq.toInteger(); }
    const QCborValue &time() const { return m_time; }
    bool hasDocuments() const { return m_documentsIsArray; }
    const QList<Document> &documents() const { return m_documents; }

    // Throws "invalid-argument" for a malformed document.
    wire::WireDocument decode(const Document &document) const;
    // Every document; throws "invalid-argument" when "docs" is not an array.
    QList<wire::WireDocument> decodeAll() const;

private:
    static CommitAnswer readWhole(const QByteArray &frame);

    QCborValue m_applied;
    QCborValue m_again;
    QCborValue m_seq;
    QCborValue m_time;
    bool m_documentsIsArray = false;
    QList<Document> m_documents;
};

} // namespace docdb::remote
