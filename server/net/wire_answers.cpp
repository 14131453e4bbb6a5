#include "wire_answers.h"

#include "platform/docdb/wire/wire_codec.h"

namespace server::net {

QCborMap encodeStoredDocument(const StoredDocument &document)
{
    return docdb::wire::encodeDocument({document.path, document.revision, document.data});
}

QCborArray encodeStoredDocuments(const QList<StoredDocument> &documents)
{
    QCborArray array;
    for (const StoredDocument &document : documents)
        array.append(encodeStoredDocument(document));
    return array;
}


} // namespace server::net
