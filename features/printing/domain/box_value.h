#pragma once

#include "platform/docdb/value.h"

#include <QVariant>

// Local boxes keep JSON-like QVariants; job payloads are document values.
namespace printing {

// Timestamps become local ISO texts, bytes base64 texts.
QVariant toBoxValue(const docdb::Value &value);
docdb::Value fromBoxValue(const QVariant &value);
docdb::Map fromBoxMap(const QVariantMap &map);

} // namespace printing
