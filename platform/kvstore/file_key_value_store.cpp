/*
 * Opens boxes from files and keeps the open ones in m_boxes, so that a name maps to one shared
 * box. All boxes write through the same m_writer, which deleteBox also uses for its removal. Both
 * public operations check the name before it becomes part of a path.
 */
#include "file_key_value_store.h"

#include "box_file_writer.h"
#include "box_file_reader.h"
#include "file_box_sink.h"
#include "stored_box.h"

#include <QCoroFuture>
#include <QDir>

namespace kvstore {

FileKeyValueStore::FileKeyValueStore(QString dataFolder)
    : m_dataFolder(std::move(dataFolder)), m_writer(std::make_shared<BoxFileWriter>())
{
}

FileKeyValueStore::~FileKeyValueStore() = default;

QString FileKeyValueStore::boxFilePath(const QString &name) const
{
    return QDir(m_dataFolder).filePath(name + QStringLiteral(".cbor"));
}

QCoro::Task<std::shared_ptr<Box>> FileKeyValueStore::openBox(QString name)
{
    // loadBox runs without suspending, so no other call on this thread can open the same name
    // between its lookup and its insert.
    co_return loadBox(name);
}

QCoro::Task<void> FileKeyValueStore::deleteBox(QString name)
{
    checkBoxName(name);
    // The caller may still hold the box, so it is closed before it is forgotten.
    if (const auto open = m_boxes.constFind(name); open != m_boxes.constEnd()) {
        open.value()->close();
        m_boxes.erase(open);
    }
    // Queued behind the box's pending writes, so none of them brings the file back.
    QFuture<QString> pending = m_writer->remove(boxFilePath(name));
    const QString failure = co_await pending;
    if (!failure.isEmpty())
        throw StoreError(QStringLiteral("Impossible de supprimer la boite \"%1\" : %2").arg(name, failure));
}

std::shared_ptr<StoredBox> FileKeyValueStore::loadBox(const QString &name)
{
    checkBoxName(name);
    if (const auto open = m_boxes.constFind(name); open != m_boxes.constEnd())
        return open.value();
    if (!QDir().mkpath(m_dataFolder))
        throw StoreError(QStringLiteral("Impossible de creer le dossier des boites : %1").arg(m_dataFolder));
    const QString path = boxFilePath(name);
    // A failed read throws before the insert, so the next openBox reads the file again.
    auto box = std::make_shared<StoredBox>(name, readBoxFile(name, path), std::make_shared<FileBoxSink>(path, m_writer));
    m_boxes.insert(name, box);
    return box;
}

} // namespace kvstore
