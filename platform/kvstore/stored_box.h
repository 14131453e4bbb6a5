#pragma once

#include "box.h"
#include "box_sink.h"

#include <QCborMap>
#include <QHash>

#include <memory>

namespace kvstore {

// A box kept in memory as CBOR (which tells integers from doubles) whose changes go to a
// sink: a file rewritten whole, or rows of the device's database.
class StoredBox : public Box {
public:
    StoredBox(QString name, const QCborMap &entries, std::shared_ptr<BoxSink> sink);

    QString name() const override { return m_name; }
    bool containsKey(const QString &key) const override;
    QVariant get(const QString &key, const QVariant &defaultValue = {}) const override;
    QVariant getField(const QString &key, const QString &field) const override;
    QStringList keys() const override;
    void forEachKey(const std::function<void(const QString &)> &visit) const override;
    QVariantMap toMap() const override;

    QCoro::Task<void> put(QString key, QVariant value) override;
    QCoro::Task<void> putAll(QVariantMap entries) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> clear() override;
    QCoro::Task<void> write(QVariantMap puts, QStringList removals, Persistence persistence) override;

    // Later writes throw; what is in memory stays readable.
    void close() { m_closed = true; }

private:
    QCborValue encodeFor(const QString &key, const QVariant &value) const;
    QCborMap whole() const;
    QCoro::Task<void> persist(BoxChange change);

    QString m_name;
    // By key: a CBOR map finds a key by walking its entries, and a box holds days of tickets.
    QHash<QString, QCborValue> m_entries;
    std::shared_ptr<BoxSink> m_sink;
    bool m_closed = false;
    // Set by a failed write: the next one carries the whole box.
    bool m_writeWhole = false;
};

} // namespace kvstore
