#pragma once

#include "platform/docdb/value.h"

#include <QString>

#include <optional>

// Strict readers of the printer settings document: a missing or null key gives
// nothing, a value of another kind throws orders::StoredTypeError.
namespace printing::stored {

std::optional<QString> string(const docdb::Map &map, const QString &key);
std::optional<bool> boolean(const docdb::Map &map, const QString &key);
// The integral part of any number.
std::optional<qint64> integer(const docdb::Map &map, const QString &key);
std::optional<docdb::Map> map(const docdb::Map &map, const QString &key);

} // namespace printing::stored
