/*
 * Plays a camera without hardware. The factory hands its failure name and still image to each
 * scanner it makes; the scanner's running flag then decides whether captures and the preview get
 * through. Start, a new sink and a new image all end in showPreview, so these may come in any
 * order.
 */
#include "fake_barcode_scanner.h"

#include <QVideoFrameFormat>

#include <cstring>

namespace camera {

QVideoFrame videoFrameOf(const QImage &image)
{
    // ARGB32 lies in memory as B, G, R, A on the little-endian machines Qt runs on here.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(pixels.size(), QVideoFrameFormat::Format_BGRA8888));
    // An unmappable frame gives an invalid one.
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Four bytes a pixel: a 3-pixel row copies 12 bytes. Rows are copied singly because the frame
    // may space them wider than that.
    const qsizetype rowBytes = qsizetype(pixels.width()) * 4;
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), pixels.constScanLine(y), size_t(rowBytes));
    frame.unmap();
    return frame;
}

QCoro::Task<void> FakeBarcodeScanner::start()
{
    // Counts calls, including those that fail or do nothing.
    ++m_startCount;
    if (m_released || m_running)
        co_return;
    if (!m_startFailure.isEmpty()) {
        setError(m_startFailure);
        co_return;
    }
    setError({});
    // Set before showPreview, which draws only while running.
    m_running = true;
    showPreview();
}

void FakeBarcodeScanner::setPreview(QObject *preview)
{
    m_preview = qobject_cast<QVideoSink *>(preview);
    showPreview();
}

void FakeBarcodeScanner::release()
{
    // Never reset, so later starts do nothing.
    m_released = true;
    m_running = false;
    m_preview = nullptr;
}

void FakeBarcodeScanner::fail(const QString &name)
{
    m_running = false;
    setError(name);
}

void FakeBarcodeScanner::deliver(const BarcodeCapture &capture)
{
    if (m_running)
        emit captured(capture);
}

void FakeBarcodeScanner::setPreviewImage(const QImage &image)
{
    m_previewImage = image;
    showPreview();
}

void FakeBarcodeScanner::setError(const QString &name)
{
    if (m_error == name)
        return;
    m_error = name;
    emit errorChanged();
}

void FakeBarcodeScanner::showPreview()
{
    if (m_running && m_preview && !m_previewImage.isNull())
        m_preview->setVideoFrame(videoFrameOf(m_previewImage));
}

std::shared_ptr<BarcodeScanner> FakeBarcodeScannerFactory::createQrScanner(CameraFacing facing)
{
    auto scanner = std::make_shared<FakeBarcodeScanner>();
    scanner->setStartFailure(startFailure);
    scanner->setPreviewImage(previewImage);
    // Held weakly: lastScanner() gives null once the scanner's users drop it.
    m_last = scanner;
    m_lastFacing = facing;
    ++m_created;
    return scanner;
}

} // namespace camera
