/*
 * Provides two hashers behind one interface: one digests the file's content, the other fails on
 * every call. Both report failure by an exception that surfaces when the task is awaited.
 */
#include "sha256_hasher.h"

#include <QCryptographicHash>
#include <QFile>

#include <stdexcept>

namespace general_settings {

QCoro::Task<QString> StreamingSha256Hasher::sha256File(QString filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Lecture impossible de %1 : %2").arg(filePath, file.errorString()).toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the device to its end and returns false if that fails, so a partly read file never
    // yields a digest.
    if (!hash.addData(&file))
        throw std::runtime_error(QStringLiteral("Lecture impossible de %1 : %2").arg(filePath, file.errorString()).toStdString());
    co_return QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<QString> UnansweredChannelSha256Hasher::sha256File(QString)
{
    throw std::runtime_error(QStringLiteral("Aucune implementation native de la methode %1 sur le canal %2.")
                                 .arg(methodName(), channelName())
                                 .toStdString());
    // Never reached, but the co_return makes this function a coroutine. The exception is thus held
    // in the task and rethrown at co_await, not thrown at the call.
    co_return QString();
}

} // namespace general_settings
