#pragma once

#include "platform/docdb/value.h"

#include <QByteArray>
#include <QString>

namespace printing {

// Compact JSON of a value with map keys sorted in UTF-16 code-unit order, integers and
// doubles kept apart (10 and 10.0 differ), zoned ISO date-time texts and timestamps
// written as their UTC instant. Equal content gives equal text on every device.
QByteArray canonicalJson(const docdb::Value &value);

// Two 32-bit FNV-1a passes over the UTF-8 canonical text, forwards and backwards, as
// 16 lower-case hexadecimal digits.
QString stablePayloadHash(const docdb::Value &value);

} // namespace printing
