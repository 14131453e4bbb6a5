#pragma once

#include "value.h"

#include <QStringView>

namespace docdb {

// What a document may hold, checked once when it is written, before any backend
// (or any recursion) sees it; the codecs of both stores and of the offline queue
// read and write with the same bound.
namespace valueRules {

// Maps and arrays nested inside a document's fields: {"a": {"b": [1]}} nests 2. The hosted
// database this store stands in for allows 20; the documents written here nest far less.
inline constexpr int maxNesting = 20;

// False for text that cannot be a name: U+0000 (PostgreSQL cuts text there) or a lone
// UTF-16 surrogate (UTF-8 turns every one into the same replacement character).
bool isStorableName(QStringView name);

// Throws CloudError "invalid-argument" for a field name that is not storable.
void checkFieldName(QStringView name);

// Throws CloudError "invalid-argument" for a field name that is not storable, or data
// nesting deeper than maxNesting. `level` is the nesting of the map holding `fields`
// (0 for the document itself).
void checkFields(const Map &fields, int level = 0);
// The same for one value placed at `level` (a map or array there nests `level` deep).
void checkValue(const Value &value, int level);

// Throws CloudError "invalid-argument": data nested past maxNesting.
[[noreturn]] void tooDeep();

} // namespace valueRules
} // namespace docdb
