#pragma once

#include "barcode_scanner.h"
#include "latest_frame_decoder.h"

#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QPointer>
#include <QVideoSink>

#include <chrono>
#include <memory>

class QCamera;

namespace camera {

// A camera of the system through Qt Multimedia; its frames go to the preview and, one at
// a time, to zbar on a worker thread.
class QtCameraBarcodeScanner final : public BarcodeScanner {
    Q_OBJECT

public:
    // How long start() waits for the camera to run before it calls the camera failed.
    static constexpr std::chrono::seconds startTimeout{10};

    explicit QtCameraBarcodeScanner(CameraFacing facing, QObject *parent = nullptr);
    ~QtCameraBarcodeScanner() override;

    QCoro::Task<void> start() override;
    void setPreview(QObject *preview) override;
    QString error() const override { return m_error; }
    void release() override;

signals:
    // The camera runs, has failed, or was released: a start under way may complete.
    void startSettled();

private:
    void setError(const QString &name);
    void openCamera(const QCameraDevice &device);
    void showAndDecode(const QVideoFrame &frame);

    CameraFacing m_facing;
    QMediaCaptureSession m_session;
    QVideoSink m_frames;
    std::unique_ptr<QCamera> m_camera;
    QPointer<QVideoSink> m_preview;
    LatestFrameDecoder m_decoder;
    QString m_error;
    bool m_released = false;
};

// The first camera facing that way, else the system's default one, else the first; a null
// device when there is none.
QCameraDevice chooseCamera(const QList<QCameraDevice> &cameras, CameraFacing facing);

// The short name of a camera failure, from the message of the media back end.
QString cameraErrorName(const QString &message);

class QtCameraScannerFactory final : public BarcodeScannerFactory {
public:
    std::shared_ptr<BarcodeScanner> createQrScanner(CameraFacing facing) override;
};

} // namespace camera
