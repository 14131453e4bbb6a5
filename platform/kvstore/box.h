#pragma once

#include "box_sink.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace kvstore {

// One named box of an opened store. Reads come from memory and are immediate; a write
// changes memory at once, signals the change, and completes once it is on disk.
// Values are JSON-like: null, bool, integer, double, text, lists and maps of these.
// A failed write throws StoreError; memory keeps the new value and the next
// successful write of the box carries it to disk. A box deleted from its store is
// closed: its writes then throw StoreError.
class Box : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString name() const = 0;
    virtual bool containsKey(const QString &key) const = 0;
    // The stored value, or defaultValue when the key is absent. Null, stored as an invalid or a
    // nullptr QVariant, reads back as QVariant::fromValue(nullptr), as Qt's JSON types do.
    virtual QVariant get(const QString &key, const QVariant &defaultValue = {}) const = 0;
    // One field of a stored map, without reading the rest of it; invalid when the key is absent,
    // its value not a map, or the field missing.
    virtual QVariant getField(const QString &key, const QString &field) const
    {
        const QVariant value = get(key);
        return value.typeId() == QMetaType::QVariantMap ? value.toMap().value(field) : QVariant();
    }
    // Sorted.
    virtual QStringList keys() const = 0;
    // Every key, in no particular order: a walk that needs no order costs no sort.
    virtual void forEachKey(const std::function<void(const QString &)> &visit) const
    {
        for (const QString &key : keys())
            visit(key);
    }
    virtual QVariantMap toMap() const = 0;

    virtual QCoro::Task<void> put(QString key, QVariant value) = 0;
    // Several entries in one durable write: after a crash either all or none are on disk.
    virtual QCoro::Task<void> putAll(QVariantMap entries) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
    // Puts and removals in one write, kept as far as `persistence` says: after a crash
    // either all or none of them are there.
    virtual QCoro::Task<void> write(QVariantMap puts, QStringList removals, Persistence persistence) = 0;
    virtual QCoro::Task<void> clear() = 0;

signals:
    // Emitted once per key written or removed (clear emits one per removed key).
    void changed(const QString &key);
};

} // namespace kvstore
