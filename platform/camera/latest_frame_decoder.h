#pragma once

#include "barcode.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVideoFrame>

namespace camera {

// Reads frames for QR codes on a worker thread, one at a time: a frame that arrives while
// another is being read is dropped, so a slow reader never queues up old frames.
class LatestFrameDecoder : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // False when the frame was dropped.
    bool submit(const QVideoFrame &frame);
    bool busy() const { return m_busy; }

signals:
    // On the owner's thread, for frames that hold at least one code.
    void decoded(const camera::BarcodeCapture &capture);

private:
    QCoro::Task<void> decode(QVideoFrame frame);

    bool m_busy = false;
};

} // namespace camera
