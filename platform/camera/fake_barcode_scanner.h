#pragma once

#include "barcode_scanner.h"

#include <QImage>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>
#include <optional>

namespace camera {

// A frame holding the image, as a camera delivers them (32-bit BGRA).
QVideoFrame videoFrameOf(const QImage &image);

// A scanner for tests and screenshots: it starts at once (or fails with the name it was
// given), shows a still image as its preview and delivers the captures it is handed.
class FakeBarcodeScanner final : public BarcodeScanner {
    Q_OBJECT

public:
    QCoro::Task<void> start() override;
    void setPreview(QObject *preview) override;
    QString error() const override { return m_error; }
    void release() override;

    // The name the next starts fail with; empty for starts that succeed.
    void setStartFailure(const QString &name) { m_startFailure = name; }
    // The running camera fails.
    void fail(const QString &name);
    // Delivered only while the camera runs, as a real one does.
    void deliver(const BarcodeCapture &capture);
    void setPreviewImage(const QImage &image);

    int startCount() const { return m_startCount; }
    bool running() const { return m_running; }
    bool released() const { return m_released; }

private:
    void setError(const QString &name);
    void showPreview();

    QString m_startFailure;
    QString m_error;
    QImage m_previewImage;
    QPointer<QVideoSink> m_preview;
    int m_startCount = 0;
    bool m_running = false;
    bool m_released = false;
};

// Makes fake scanners with the failure and preview set here, and keeps the last one.
class FakeBarcodeScannerFactory final : public BarcodeScannerFactory {
public:
    std::shared_ptr<BarcodeScanner> createQrScanner(CameraFacing facing) override;

    std::shared_ptr<FakeBarcodeScanner> lastScanner() const { return m_last.lock(); }
    std::optional<CameraFacing> lastFacing() const { return m_lastFacing; }
    int createdCount() const { return m_created; }

    QString startFailure;
    QImage previewImage;

private:
    std::weak_ptr<FakeBarcodeScanner> m_last;
    std::optional<CameraFacing> m_lastFacing;
    int m_created = 0;
};

} // namespace camera
