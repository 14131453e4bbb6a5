#pragma once

#include "platform/docdb/value.h"

namespace reservations {

// Settings flags: most are on unless stored as the boolean false, a few only when stored true.
inline bool onUnlessFalse(const docdb::Map &map, const QString &key)
{
    const docdb::Value value = map.value(key);
    return !(value.isBool() && !value.toBool());
}

inline bool onlyWhenTrue(const docdb::Map &map, const QString &key)
{
    const docdb::Value value = map.value(key);
    return value.isBool() && value.toBool();
}

} // namespace reservations
