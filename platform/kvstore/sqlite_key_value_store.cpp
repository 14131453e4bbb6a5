/*
 * Opens boxes from a shared SQLite database and remembers them in m_boxes by name. Loading is
 * awaited, so other calls can run in the middle of openBox, which is why it looks the name up both
 * before and after. Each box gets the database as its sink and saves its changes there directly,
 * without passing through the store again.
 */
#include "sqlite_key_value_store.h"

#include "sqlite_box_database.h"
#include "stored_box.h"

#include <QCoroFuture>
#include <QDir>

namespace kvstore {

SqliteKeyValueStore::SqliteKeyValueStore(QString dataFolder)
    : m_dataFolder(std::move(dataFolder)),
      m_database(std::make_shared<SqliteBoxDatabase>(databasePath(), m_dataFolder))
{
}

SqliteKeyValueStore::~SqliteKeyValueStore() = default;

QString SqliteKeyValueStore::databasePath() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("boxes.sqlite3"));
}

QString SqliteKeyValueStore::legacyBoxFilePath(const QString &name) const
{
    return m_database->legacyFilePath(name);
}

QCoro::Task<std::shared_ptr<Box>> SqliteKeyValueStore::openBox(QString name)
{
    checkBoxName(name);
    if (const auto open = m_boxes.constFind(name); open != m_boxes.constEnd())
        co_return open.value();
    QFuture<SqliteBoxDatabase::LoadedBox> loading = m_database->load(name);
    SqliteBoxDatabase::LoadedBox loaded = co_await loading;
    // Nothing is added to m_boxes on failure, so a later openBox loads again.
    if (!loaded.error.isEmpty())
        throw StoreError(loaded.error);
    // Opened meanwhile by another call: the first one stays the box.
    if (const auto open = m_boxes.constFind(name); open != m_boxes.constEnd())
        co_return open.value();
    auto box = std::make_shared<StoredBox>(name, std::move(loaded.entries), m_database);
    m_boxes.insert(name, box);
    co_return box;
}

QCoro::Task<void> SqliteKeyValueStore::deleteBox(QString name)
{
    checkBoxName(name);
    if (const auto open = m_boxes.constFind(name); open != m_boxes.constEnd()) {
        // Closing stops callers who still hold the box from queueing writes behind the removal.
        open.value()->close();
        m_boxes.erase(open);
    }
    // Queued behind the box's pending writes, so none of them brings its rows back.
    QFuture<QString> pending = m_database->remove(name);
    const QString failure = co_await pending;
    if (!failure.isEmpty())
        throw StoreError(QStringLiteral("Impossible de supprimer la boite \"%1\" : %2").arg(name, failure));
}

} // namespace kvstore
