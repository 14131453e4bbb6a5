#pragma once

#include "value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>

namespace docdb {

// Compact binary form of document data that keeps every value type exact
// (integers and doubles apart, timestamps in microseconds, bytes).
class ValueCodec {
public:
    static QByteArray encode(const Map &data);
    // Throws CloudError "data-loss" when the bytes are damaged or nest deeper than valueRules allows.
    static Map decode(QByteArrayView bytes);
    // Only the named top-level fields, the others skipped without being built: what a
    // query needs to pick its documents costs a fraction of the whole decode.
    static Map decodeFields(QByteArrayView bytes, const QSet<QString> &fields);
};

} // namespace docdb
