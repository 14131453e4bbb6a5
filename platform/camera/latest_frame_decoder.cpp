#include "latest_frame_decoder.h"

#include "qr_frame_reader.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace camera {

bool LatestFrameDecoder::submit(const QVideoFrame &frame)
{
    if (m_busy || !frame.isValid())
        return false;
    m_busy = true;
    decode(frame);
    return true;
}

QCoro::Task<void> LatestFrameDecoder::decode(QVideoFrame frame)
{
    QPointer<LatestFrameDecoder> self(this);
    // Bound to a name before it is awaited: g++ 12 frees a temporary's captures twice.
    QFuture<QList<Barcode>> reading = QtConcurrent::run([frame] { return readQrCodes(frame); });
    const QList<Barcode> barcodes = co_await reading;
    if (!self)
        co_return;
    m_busy = false;
    if (!barcodes.isEmpty())
        emit decoded(BarcodeCapture{barcodes});
}

} // namespace camera
