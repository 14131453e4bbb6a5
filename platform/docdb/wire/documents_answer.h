#pragma once

#include "wire_codec.h"

#include <QByteArray>
#include <QList>

namespace docdb::wire {

// The "ok" value of an answer carrying documents ({"docs": [Doc], "seq", "complete"}), as
// fromFrame() and decodeDocuments() would give it.
struct DocumentsAnswer {
    QList<WireDocument> documents;
    qint64 seq = -1;
    bool complete = true;
};

// Read straight from the answer frame ({"id", "ok"}): the documents are decoded from the bytes,
// with no QCborValue tree of the whole answer in between, and each field name is one string
// shared by every document that has it (a 15 MB answer of thousands of sessions was a tree,
// then maps holding a copy of every name). A frame the direct reader does not take (indefinite
// lengths, tags it does not know, doubtful text ...) is read through the tree, so the result
// and the errors are those of the tree's decoders.
DocumentsAnswer readDocumentsAnswer(const QByteArray &frame);

} // namespace docdb::wire
