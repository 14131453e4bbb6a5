#pragma once

#include "server/store/stored_document.h"

#include <QCborArray>
#include <QCborMap>

namespace server::net {

// Answer parts shared by several operations, in the shape the devices decode.
QCborMap encodeStoredDocument(const StoredDocument &document);
QCborArray encodeStoredDocuments(const QList<StoredDocument> &documents);

} // namespace server::net
