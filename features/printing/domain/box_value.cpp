/*
 * Converts document values to variants and back, recursing through lists and maps. The round trip
 * does not restore every type: timestamps and bytes leave as texts and come back as strings, so
 * whoever needs the original type must parse them.
 */
#include "box_value.h"

#include "print_time.h"

#include <QVariantList>
#include <QVariantMap>

namespace printing {

QVariant toBoxValue(const docdb::Value &value)
{
    using Type = docdb::Value::Type;
    switch (value.type()) {
    case Type::Bool:
        return value.toBool();
    case Type::Integer:
        // The explicit type gives the variant the LongLong type id, one of those fromBoxValue
        // reads as an integer.
        return QVariant::fromValue<qlonglong>(value.toInteger());
    case Type::Double:
        return value.toDouble();
    case Type::String:
        return value.toString();
    case Type::Timestamp:
        return toLocalIsoText(value.toTimestamp());
    case Type::Bytes:
        return QString::fromLatin1(value.toBytes().toBase64());
    case Type::Array: {
        QVariantList list;
        for (const docdb::Value &item : *value.asArray())
            list.append(toBoxValue(item));
        return list;
    }
    case Type::Map: {
        QVariantMap map;
        const docdb::Map &source = *value.asMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key(), toBoxValue(it.value()));
        return map;
    }
    default:
        // A null inside a list or map keeps its place or key, and fromBoxValue's default case
        // turns it back into an empty document value.
        return QVariant::fromValue(nullptr);
    }
}

docdb::Value fromBoxValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return qint64(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QVariantList:
    // toList also converts a QStringList, so both types share this loop and each text passes
    // through the string case.
    case QMetaType::QStringList: {
        docdb::Array list;
        for (const QVariant &item : value.toList())
            list.append(fromBoxValue(item));
        return list;
    }
    case QMetaType::QVariantMap:
        return fromBoxMap(value.toMap());
    default:
        return docdb::Value();
    }
}

docdb::Map fromBoxMap(const QVariantMap &map)
{
    docdb::Map result;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        result.insert(it.key(), fromBoxValue(it.value()));
    return result;
}

} // namespace printing
