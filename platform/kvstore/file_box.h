#pragma once

#include "box.h"

#include <QCborMap>

#include <memory>

namespace kvstore {

class BoxFileWriter;

// A box kept in memory as CBOR (which tells integers from doubles) and rewritten whole
// to its file on every change.
class FileBox : public Box {
public:
    FileBox(QString name, QString filePath, QCborMap entries, std::shared_ptr<BoxFileWriter> writer);

    // Reads a box file; throws StoreError when it cannot be read or decoded.
    static QCborMap readFile(const QString &name, const QString &filePath);

    QString name() const override { return m_name; }
    bool containsKey(const QString &key) const override;
    QVariant get(const QString &key, const QVariant &defaultValue = {}) const override;
    QStringList keys() const override;
    QVariantMap toMap() const override;

    QCoro::Task<void> put(QString key, QVariant value) override;
    QCoro::Task<void> putAll(QVariantMap entries) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> clear() override;

    // Later writes throw; what is in memory stays readable.
    void close() { m_closed = true; }

private:
    QCborValue encodeFor(const QString &key, const QVariant &value) const;
    QCoro::Task<void> persist();

    QString m_name;
    QString m_filePath;
    QCborMap m_entries;
    std::shared_ptr<BoxFileWriter> m_writer;
    bool m_closed = false;
};

} // namespace kvstore
