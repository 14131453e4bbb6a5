#include "barcode_scanner_provider.h"

#include "qt_camera_barcode_scanner.h"

namespace camera {

const state::Provider<std::shared_ptr<BarcodeScannerFactory>> barcodeScannerFactoryProvider(
    QStringLiteral("barcodeScannerFactoryProvider"),
    [](state::Ref &) -> std::shared_ptr<BarcodeScannerFactory> { return std::make_shared<QtCameraScannerFactory>(); });

} // namespace camera
