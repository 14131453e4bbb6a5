/*
 * Runs the camera for the invitation page and reports the first code it reads. The scanner is
 * created when the scope is attached, but the camera starts only once the first frame is drawn
 * too, whichever comes last. Captures then go through the invitation parser until one yields a
 * code, after which m_handled stops further captures and relaunches.
 */
#include "join_restaurant_qr_scanner_model.h"

#include "features/auth/domain/invitation/invitation_qr_payload.h"
#include "platform/camera/barcode_scanner_provider.h"

namespace auth {

JoinRestaurantQrScannerModel::~JoinRestaurantQrScannerModel()
{
    // Releasing ends a start under way, whose end then reaches this half-destroyed model.
    blockSignals(true);
    if (m_scanner)
        m_scanner->release();
}

QString JoinRestaurantQrScannerModel::cameraError() const
{
    return m_scanner ? m_scanner->error() : QString();
}

// An unknown name, and also an empty one, gives the general sentence, so this text alone does not
// tell whether there is an error.
QString JoinRestaurantQrScannerModel::cameraErrorText() const
{
    const QString error = cameraError();
    if (error == QLatin1String("noCamera"))
        return QStringLiteral("Camera indisponible : aucune camera sur cet appareil. Saisissez le code a la main.");
    if (error == QLatin1String("permissionDenied"))
        return QStringLiteral("Camera indisponible : l acces a la camera est refuse sur cet appareil.");
    if (error == QLatin1String("cameraFailed"))
        return QStringLiteral("Camera indisponible : la camera n a pas pu demarrer.");
    return QStringLiteral("Camera indisponible.");
}

void JoinRestaurantQrScannerModel::setPreview(QObject *preview)
{
    if (m_preview == preview)
        return;
    // Kept even without a scanner; scopeAttached() hands it over once one exists.
    m_preview = preview;
    if (m_scanner)
        m_scanner->setPreview(preview);
    emit previewChanged();
}

void JoinRestaurantQrScannerModel::scopeAttached()
{
    if (m_scanner)
        return;
    m_scanner = container()->read(camera::barcodeScannerFactoryProvider)->createQrScanner(camera::CameraFacing::back);
    m_scanner->setPreview(m_preview);
    // Connected before any start, so no capture or error from the opening camera is missed.
    connect(m_scanner.get(), &camera::BarcodeScanner::captured, this, &JoinRestaurantQrScannerModel::handleCapture);
    connect(m_scanner.get(), &camera::BarcodeScanner::errorChanged, this,
            &JoinRestaurantQrScannerModel::cameraErrorChanged);
    emit cameraErrorChanged();
    if (m_firstFrameDrawn)
        startCamera();
}

void JoinRestaurantQrScannerModel::firstFrameDrawn()
{
    if (m_firstFrameDrawn)
        return;
    m_firstFrameDrawn = true;
    if (m_scanner)
        startCamera();
}

void JoinRestaurantQrScannerModel::relaunchCamera()
{
    // m_starting is true from construction, so a relaunch is refused until the first start has
    // ended.
    if (m_scanner && !m_handled && !m_starting)
        startCamera();
}

QCoro::Task<void> JoinRestaurantQrScannerModel::startCamera()
{
    QPointer<JoinRestaurantQrScannerModel> self(this);
    // Held here: the page may close while the camera opens.
    const auto scanner = m_scanner;
    setStarting(true);
    co_await scanner->start();
    // The model may be gone after the wait, so no member is touched before this check.
    if (self)
        setStarting(false);
}

void JoinRestaurantQrScannerModel::handleCapture(const camera::BarcodeCapture &capture)
{
    if (m_handled)
        return;
    for (const camera::Barcode &barcode : capture.barcodes) {
        // The display value serves only when the raw value is absent, not when it is empty.
        const QString text = barcode.rawValue.value_or(barcode.displayValue.value_or(QString()));
        if (const auto code = extractRestaurantInviteCodeFromQrPayload(text)) {
            // Set before the signal, so a capture arriving while its receivers run cannot announce
            // a second code.
            m_handled = true;
            emit inviteCodeAccepted(*code);
            return;
        }
    }
}

void JoinRestaurantQrScannerModel::setStarting(bool starting)
{
    if (m_starting == starting)
        return;
    m_starting = starting;
    emit startingChanged();
}

} // namespace auth
