/*
 * Defines the scanner factory used while nothing else is bound: its scanners fail their first
 * start with "noCamera".
 */
#include "barcode_scanner_provider.h"

#include "plugin_scanner_factory.h"

namespace camera {

const state::Provider<std::shared_ptr<BarcodeScannerFactory>> barcodeScannerFactoryProvider(
    QStringLiteral("barcodeScannerFactoryProvider"), [](state::Ref &) -> std::shared_ptr<BarcodeScannerFactory> {
        return std::make_shared<UnavailableScannerFactory>(QStringLiteral("noCamera"));
    });

} // namespace camera
