#pragma once

#include <QCborValue>
#include <QString>
#include <QVariant>

namespace kvstore {

// A value of a type the boxes cannot keep.
struct UnsupportedBoxValue {
    QString typeName;
};

// A stored value of a kind no box writes.
struct CorruptBoxValue {};

// Boxes keep values as CBOR, which tells integers from doubles.
QCborValue encodeBoxValue(const QVariant &value);
QVariant decodeBoxValue(const QCborValue &value);

} // namespace kvstore
