#pragma once

#include "value.h"

#include <QByteArray>
#include <QByteArrayView>

namespace docdb {

// Compact binary form of document data that keeps every value type exact
// (integers and doubles apart, timestamps in microseconds, bytes).
class ValueCodec {
public:
    static QByteArray encode(const Map &data);
    // Throws CloudError "internal" when the bytes are damaged.
    static Map decode(QByteArrayView bytes);
};

} // namespace docdb
