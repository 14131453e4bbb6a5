/*
 * Converts box values between QVariant and CBOR, recursing through lists and maps. Types outside
 * the supported set throw, in either direction, rather than being stored or read as something
 * else. A round trip keeps the value but not always its type: an int returns as a qlonglong, a
 * float as a double, a QStringList as a QVariantList and a hash as a QVariantMap.
 */
#include "box_value_codec.h"

#include <QCborArray>
#include <QCborMap>

#include <limits>

namespace kvstore {

QCborValue encodeBoxValue(const QVariant &value)
{
    // Both forms of null are written the same way, so an invalid QVariant reads back as a nullptr
    // one.
    if (!value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>())
        return QCborValue(nullptr);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return QCborValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QCborValue(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // CBOR integers are held here as qint64. 9223372036854775807 passes, while one more is
        // refused, since converting it would give a negative number.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            throw UnsupportedBoxValue{QStringLiteral("entier trop grand")};
        return QCborValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QCborValue(value.toDouble());
    case QMetaType::QString:
        return QCborValue(value.toString());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QCborArray array;
        for (const QVariant &item : value.toList())
            array.append(encodeBoxValue(item));
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QCborMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key(), encodeBoxValue(it.value()));
        return map;
    }
    default:
        throw UnsupportedBoxValue{QString::fromLatin1(value.typeName())};
    }
}

QVariant decodeBoxValue(const QCborValue &value)
{
    switch (value.type()) {
    case QCborValue::Null:
        return QVariant::fromValue(nullptr);
    case QCborValue::False:
    case QCborValue::True:
        return value.toBool();
    case QCborValue::Integer:
        return value.toInteger();
    case QCborValue::Double:
        return value.toDouble();
    case QCborValue::String:
        return value.toString();
    case QCborValue::Array: {
        QVariantList list;
        for (const QCborValue &item : value.toArray())
            list.append(decodeBoxValue(item));
        return list;
    }
    case QCborValue::Map: {
        QVariantMap map;
        const QCborMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            // CBOR allows keys of other types, but a QVariantMap holds only text keys. The
            // recursion applies this to nested maps too.
            if (!it.key().isString())
                throw CorruptBoxValue{};
            map.insert(it.key().toString(), decodeBoxValue(it.value()));
        }
        return map;
    }
    // Undefined, byte strings and tagged types such as dates end here, as encodeBoxValue writes
    // none of them.
    default:
        throw CorruptBoxValue{};
    }
}

} // namespace kvstore
