#pragma once

#include <QCborMap>
#include <QString>

namespace kvstore {

// The entries of a box file "<name>.cbor" (one CBOR map), empty when the file is missing.
// Throws StoreError when it cannot be read or decoded.
QCborMap readBoxFile(const QString &name, const QString &filePath);

} // namespace kvstore
