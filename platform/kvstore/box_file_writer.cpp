#include "box_file_writer.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kvstore {

BoxFileWriter::BoxFileWriter()
{
    m_pool.setMaxThreadCount(1);
}

BoxFileWriter::~BoxFileWriter()
{
    m_pool.waitForDone();
}

QFuture<QString> BoxFileWriter::write(QString path, QByteArray bytes)
{
    return QtConcurrent::run(&m_pool, [path = std::move(path), bytes = std::move(bytes)] {
        return writeDurably(path, bytes);
    });
}

QFuture<QString> BoxFileWriter::remove(QString path)
{
    return QtConcurrent::run(&m_pool, [path = std::move(path)] {
        QFile file(path);
        if (!file.exists() || file.remove())
            return QString();
        return file.errorString();
    });
}

QString BoxFileWriter::writeDurably(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Boxes hold per-device data (session secrets among them): owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
#ifdef Q_OS_UNIX
    // QSaveFile does not sync the data itself; without this a crash could leave an empty box.
    if (!file.flush() || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return QStringLiteral("synchronisation du fichier impossible");
    }
#endif
    if (!file.commit())
        return file.errorString();
#ifdef Q_OS_UNIX
    // The rename itself is durable only once the folder entry is on disk.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return QStringLiteral("dossier inaccessible");
    const int synced = ::fsync(fd);
    ::close(fd);
    if (synced != 0)
        return QStringLiteral("synchronisation du dossier impossible");
#endif
    return {};
}

} // namespace kvstore
