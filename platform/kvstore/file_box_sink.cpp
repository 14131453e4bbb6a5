/*
 * Turns the whole content of a box change into CBOR, passes it to the shared file writer and adds
 * the file path to any failure text.
 */
#include "file_box_sink.h"

#include "box_file_writer.h"

#include <QCborValue>

namespace kvstore {

FileBoxSink::FileBoxSink(QString filePath, std::shared_ptr<BoxFileWriter> writer)
    : m_filePath(std::move(filePath)), m_writer(std::move(writer))
{
}

QFuture<QString> FileBoxSink::save(BoxChange change)
{
    // The path is copied into the continuation, which therefore does not need the sink to be
    // alive.
    return m_writer->write(m_filePath, QCborValue(change.whole).toCbor()).then([path = m_filePath](QString failure) {
        return failure.isEmpty() ? failure : QStringLiteral("%1 (%2)").arg(failure, path);
    });
}

} // namespace kvstore
