#pragma once

#include "barcode.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

namespace camera {

enum class CameraFacing { back, front };

// A camera that reads QR codes from its frames. Made stopped; start() opens the camera.
// Lives on the UI thread and reports there.
class BarcodeScanner : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Completes once the camera runs or has failed; a failure shows in error(), never as
    // an exception. Starting a running scanner does nothing.
    virtual QCoro::Task<void> start() = 0;
    // Where the live frames are shown: a QVideoSink, taken as a QObject so that the screens
    // need not link Qt Multimedia; null (or another object) for none.
    virtual void setPreview(QObject *preview) = 0;
    // The short name of the last camera failure ("noCamera", "permissionDenied",
    // "cameraFailed"); empty while none. A new start clears it.
    virtual QString error() const = 0;
    // Stops the camera for good; a start under way completes at once.
    virtual void release() = 0;

signals:
    // The codes of one frame; frames without a code give none.
    void captured(const camera::BarcodeCapture &capture);
    void errorChanged();
};

class BarcodeScannerFactory {
public:
    virtual ~BarcodeScannerFactory() = default;

    // A scanner for QR codes only, on the camera facing that way where there is a choice
    // (else the default camera), not started.
    virtual std::shared_ptr<BarcodeScanner> createQrScanner(CameraFacing facing) = 0;
};

} // namespace camera
