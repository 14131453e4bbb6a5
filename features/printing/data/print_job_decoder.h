#pragma once

#include "features/printing/domain/print_job.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace printing {

// Stored jobs decoded once per version of their document: their dates are local texts,
// each costing a time-zone lookup to read, and a full read of the collection delivers
// every job again.
class PrintJobDecoder {
public:
    // The job of a document's data; `now` stands for unreadable creation and change times.
    // Only jobs still to print (pending, claimed, failed) are kept decoded: those the queue acts
    // on and sees change; a printed or cancelled job is decoded when it comes, then let go.
    PrintJob decode(const QString &id, const docdb::Map &data, Instant now);
    // Jobs held decoded now.
    int kept() const { return int(m_decoded.size()); }
    // Forgets the jobs not in `ids`, after a read of the whole collection.
    void keepOnly(const QSet<QString> &ids);
    void forget(const QString &id) { m_decoded.remove(id); }
    // Forgets the jobs last changed before `cutOff`: what a device holds follows the jobs of
    // the last days, not every job it ever read.
    void forgetUpdatedBefore(Instant cutOff);

private:
    struct Decoded {
        docdb::Map data;
        PrintJob job;
    };
    QHash<QString, Decoded> m_decoded;
};

} // namespace printing
