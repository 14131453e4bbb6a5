#pragma once

#include "box_sink.h"

#include <memory>

namespace kvstore {

class BoxFileWriter;

// Saves a box by rewriting its file whole.
class FileBoxSink : public BoxSink {
public:
    FileBoxSink(QString filePath, std::shared_ptr<BoxFileWriter> writer);

    bool writesWholeBox() const override { return true; }
    QFuture<QString> save(BoxChange change) override;

private:
    QString m_filePath;
    std::shared_ptr<BoxFileWriter> m_writer;
};

} // namespace kvstore
