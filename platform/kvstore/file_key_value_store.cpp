#include "file_key_value_store.h"

#include "box_file_writer.h"
#include "file_box.h"

#include <QCoroFuture>
#include <QDir>
#include <QRegularExpression>

namespace kvstore {

bool KeyValueStore::isValidBoxName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return pattern.match(name).hasMatch();
}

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
    co_return loadBox(name);
}

QCoro::Task<void> FileKeyValueStore::deleteBox(QString name)
{
    checkName(name);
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

void FileKeyValueStore::checkName(const QString &name)
{
    if (!isValidBoxName(name))
        throw StoreError(QStringLiteral("Nom de boite invalide : \"%1\" (lettres, chiffres, '_' et '-' uniquement).")
                             .arg(name));
}

std::shared_ptr<FileBox> FileKeyValueStore::loadBox(const QString &name)
{
    checkName(name);
    if (const auto open = m_boxes.constFind(name); open != m_boxes.constEnd())
        return open.value();
    if (!QDir().mkpath(m_dataFolder))
        throw StoreError(QStringLiteral("Impossible de creer le dossier des boites : %1").arg(m_dataFolder));
    const QString path = boxFilePath(name);
    auto box = std::make_shared<FileBox>(name, path, FileBox::readFile(name, path), m_writer);
    m_boxes.insert(name, box);
    return box;
}

} // namespace kvstore
