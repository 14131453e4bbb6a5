#pragma once

#include "barcode_scanner.h"

#include "platform/state/provider.h"

#include <memory>

namespace camera {

// The cameras the scanner pages use: the app binds the camera plug-in (PluginScannerFactory),
// tests a fake; unbound, there is no camera.
extern const state::Provider<std::shared_ptr<BarcodeScannerFactory>> barcodeScannerFactoryProvider;

} // namespace camera
