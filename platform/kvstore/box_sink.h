#pragma once

#include <QCborMap>
#include <QFuture>
#include <QString>
#include <QStringList>

namespace kvstore {

// How far a completed write is kept.
enum class Persistence {
    // On disk: survives a power cut.
    durable,
    // Handed to the system: survives the program being killed, not a power cut. For data
    // that can be rebuilt from elsewhere.
    survivesProcessCrash,
};

// One change of a box as it goes to disk: what it touched and the whole box after it.
struct BoxChange {
    QString boxName = {};
    QCborMap puts = {};
    QStringList removals = {};
    bool cleared = false;
    // Set for a sink that rewrites whole and after a failed write: `whole` is then the box
    // after the change, to be saved in place of everything saved before.
    bool writeWhole = false;
    QCborMap whole = {};
    Persistence persistence = Persistence::durable;
};

// Where a box's changes are kept. Changes are written in the order they are handed over.
class BoxSink {
public:
    virtual ~BoxSink() = default;
    // True when every change is saved as the whole box.
    virtual bool writesWholeBox() const { return false; }
    // Yields an empty text or the reason of the failure.
    virtual QFuture<QString> save(BoxChange change) = 0;
};

} // namespace kvstore
