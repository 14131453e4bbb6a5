#pragma once

#include "key_value_store.h"

#include <QHash>
#include <QString>

#include <memory>

namespace kvstore {

class BoxFileWriter;
class StoredBox;

// Keeps each box as one file "<name>.cbor" (mode 0600) in the data folder. Every write
// replaces the whole file atomically and durably (temporary file, fsync, rename, folder
// fsync). File work runs on one background thread, in call order. A file that cannot be
// decoded makes openBox fail and is left untouched. Boxes live in memory, so a box must
// be opened through one store object only: two stores writing the same box overwrite
// each other.
class FileKeyValueStore : public KeyValueStore {
public:
    explicit FileKeyValueStore(QString dataFolder);
    ~FileKeyValueStore() override;

    QCoro::Task<std::shared_ptr<Box>> openBox(QString name) override;
    QCoro::Task<void> deleteBox(QString name) override;

    QString dataFolder() const { return m_dataFolder; }
    QString boxFilePath(const QString &name) const;

private:
    std::shared_ptr<StoredBox> loadBox(const QString &name);

    QString m_dataFolder;
    std::shared_ptr<BoxFileWriter> m_writer;
    QHash<QString, std::shared_ptr<StoredBox>> m_boxes;
};

} // namespace kvstore
