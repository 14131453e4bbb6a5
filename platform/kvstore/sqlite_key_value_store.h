#pragma once

#include "key_value_store.h"

#include <QHash>
#include <QString>

#include <memory>

namespace kvstore {

class SqliteBoxDatabase;
class StoredBox;

// Keeps every box in the device's box database "boxes.sqlite3" (mode 0600) in the data
// folder: a change writes the keys it touched in one transaction. Boxes kept by earlier
// versions as files "<name>.cbor" in the folder are imported on first open. Boxes live
// in memory, so a box must be opened through one store object only.
class SqliteKeyValueStore : public KeyValueStore {
public:
    explicit SqliteKeyValueStore(QString dataFolder);
    ~SqliteKeyValueStore() override;

    QCoro::Task<std::shared_ptr<Box>> openBox(QString name) override;
    QCoro::Task<void> deleteBox(QString name) override;

    QString databasePath() const;
    // Where an earlier version kept the box.
    QString legacyBoxFilePath(const QString &name) const;

private:
    QString m_dataFolder;
    std::shared_ptr<SqliteBoxDatabase> m_database;
    QHash<QString, std::shared_ptr<StoredBox>> m_boxes;
};

} // namespace kvstore
