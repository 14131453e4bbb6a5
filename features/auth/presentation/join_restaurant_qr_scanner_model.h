#pragma once

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/camera/barcode_scanner.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace auth {

// The invitation scanner page: the camera it starts once the page is drawn, and the first
// capture that holds an invitation code, which closes the page.
class JoinRestaurantQrScannerModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool starting READ starting NOTIFY startingChanged)
    Q_PROPERTY(QString cameraError READ cameraError NOTIFY cameraErrorChanged)
    Q_PROPERTY(QString cameraErrorText READ cameraErrorText NOTIFY cameraErrorChanged)
    // The preview's QVideoSink.
    Q_PROPERTY(QObject *preview READ preview WRITE setPreview NOTIFY previewChanged)

public:
    using ScopedViewModel::ScopedViewModel;
    ~JoinRestaurantQrScannerModel() override;

    bool starting() const { return m_starting; }
    bool handled() const { return m_handled; }
    // The scanner's short error name; empty while the camera is fine.
    QString cameraError() const;
    // The error in French words, never its short name.
    QString cameraErrorText() const;
    QObject *preview() const { return m_preview; }
    void setPreview(QObject *preview);

    // The page's first frame is on screen: the camera starts (once).
    Q_INVOKABLE void firstFrameDrawn();
    // "Relancer camera".
    Q_INVOKABLE void relaunchCamera();

signals:
    void startingChanged();
    void cameraErrorChanged();
    void previewChanged();
    // The page closes with this code as its result.
    void inviteCodeAccepted(const QString &inviteCode);

protected:
    void scopeAttached() override;

private:
    QCoro::Task<void> startCamera();
    void handleCapture(const camera::BarcodeCapture &capture);
    void setStarting(bool starting);

    std::shared_ptr<camera::BarcodeScanner> m_scanner;
    QPointer<QObject> m_preview;
    bool m_handled = false;
    bool m_starting = true;
    bool m_firstFrameDrawn = false;
};

} // namespace auth
