/*
 * Runs a system camera in a Qt capture session and feeds its frames to a preview and a barcode
 * decoder. start() chooses and opens a device, then waits for startSettled, which the camera's
 * signals and release() emit. Frames arrive in showAndDecode through m_frames, and decoded codes
 * leave as captured. m_released is set once and never cleared, so a released scanner cannot start
 * again.
 */
#include "qt_camera_barcode_scanner.h"

#include <QCamera>
#include <QCoroSignal>
#include <QMediaDevices>

namespace camera {

QtCameraBarcodeScanner::QtCameraBarcodeScanner(CameraFacing facing, QObject *parent)
    : BarcodeScanner(parent), m_facing(facing)
{
    m_session.setVideoSink(&m_frames);
    connect(&m_frames, &QVideoSink::videoFrameChanged, this, &QtCameraBarcodeScanner::showAndDecode);
    connect(&m_decoder, &LatestFrameDecoder::decoded, this, &BarcodeScanner::captured);
}

QtCameraBarcodeScanner::~QtCameraBarcodeScanner()
{
    release();
}

QCoro::Task<void> QtCameraBarcodeScanner::start()
{
    if (m_released || (m_camera && m_camera->isActive()))
        co_return;
    setError({});
    const QCameraDevice device = chooseCamera(QMediaDevices::videoInputs(), m_facing);
    if (device.isNull()) {
        setError(QStringLiteral("noCamera"));
        co_return;
    }
    openCamera(device);
    // The camera may run or fail already inside openCamera(). Its startSettled would then be gone
    // before the wait below begins, and start() would sit out the full 10 seconds.
    if (m_camera->isActive() || !m_error.isEmpty())
        co_return;
    auto settled = qCoro(this, &QtCameraBarcodeScanner::startSettled, startTimeout);
    co_await settled;
    // A release ends the wait from the destructor: nothing of the camera is left to read.
    if (m_released)
        co_return;
    if (!m_camera->isActive() && m_error.isEmpty())
        setError(QStringLiteral("cameraFailed"));
}

void QtCameraBarcodeScanner::openCamera(const QCameraDevice &device)
{
    // The session lets go of the old camera before the assignment below destroys it.
    m_session.setCamera(nullptr);
    m_camera = std::make_unique<QCamera>(device);
    connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &message) {
        if (error == QCamera::NoError)
            return;
        // Set before startSettled, because the start() it resumes reads m_error.
        setError(cameraErrorName(message));
        emit startSettled();
    });
    connect(m_camera.get(), &QCamera::activeChanged, this, [this](bool active) {
        if (!active)
            return;
        // A camera slower than the wait is no failure once it runs.
        setError({});
        emit startSettled();
    });
    m_session.setCamera(m_camera.get());
    m_camera->start();
}

void QtCameraBarcodeScanner::setPreview(QObject *preview)
{
    // Null, or an object that is no QVideoSink, turns the preview off; decoding goes on.
    m_preview = qobject_cast<QVideoSink *>(preview);
}

void QtCameraBarcodeScanner::release()
{
    if (m_released)
        return;
    // Set first, so that frames arriving during the stop are ignored and a resumed start() returns
    // at once.
    m_released = true;
    m_preview = nullptr;
    if (m_camera) {
        m_camera->stop();
        m_session.setCamera(nullptr);
        m_camera.reset();
    }
    emit startSettled();
}

void QtCameraBarcodeScanner::setError(const QString &name)
{
    if (m_error == name)
        return;
    m_error = name;
    emit errorChanged();
}

void QtCameraBarcodeScanner::showAndDecode(const QVideoFrame &frame)
{
    if (m_released)
        return;
    if (m_preview)
        m_preview->setVideoFrame(frame);
    m_decoder.submit(frame);
}

QCameraDevice chooseCamera(const QList<QCameraDevice> &cameras, CameraFacing facing)
{
    const auto wanted = facing == CameraFacing::back ? QCameraDevice::BackFace : QCameraDevice::FrontFace;
    for (const QCameraDevice &camera : cameras) {
        if (camera.position() == wanted)
            return camera;
    }
    // A webcam that reports no facing is reached only here. The default counts only if it is in
    // the given list.
    const QCameraDevice fallback = QMediaDevices::defaultVideoInput();
    if (!fallback.isNull() && cameras.contains(fallback))
        return fallback;
    return cameras.isEmpty() ? QCameraDevice() : cameras.first();
}

QString cameraErrorName(const QString &message)
{
    // Qt 6.4 has no permission API: the back ends say so in their message.
    const QString lower = message.toLower();
    if (lower.contains(QLatin1String("permission")) || lower.contains(QLatin1String("denied"))
        || lower.contains(QLatin1String("not authorized")))
        return QStringLiteral("permissionDenied");
    return QStringLiteral("cameraFailed");
}

std::shared_ptr<BarcodeScanner> QtCameraScannerFactory::createQrScanner(CameraFacing facing)
{
    return std::make_shared<QtCameraBarcodeScanner>(facing);
}

} // namespace camera
