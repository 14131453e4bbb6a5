/*
 * Qt plugin entry point: createFactory() gives the host a new QtCameraScannerFactory on each call,
 * so it needs only the BarcodeScannerPlugin interface to get camera scanners.
 */
#include "barcode_scanner_plugin.h"
#include "qt_camera_barcode_scanner.h"

#include <QObject>

namespace camera {

class QtCameraPlugin final : public QObject, public BarcodeScannerPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ORVANEL_BARCODE_SCANNER_PLUGIN_IID)
    Q_INTERFACES(camera::BarcodeScannerPlugin)

public:
    std::shared_ptr<BarcodeScannerFactory> createFactory() override { return std::make_shared<QtCameraScannerFactory>(); }
};

} // namespace camera

#include "qt_camera_plugin.moc"
