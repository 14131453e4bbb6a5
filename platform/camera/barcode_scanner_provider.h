#pragma once

#include "barcode_scanner.h"

#include "platform/state/provider.h"

#include <memory>

namespace camera {

// The system's cameras through Qt Multimedia; tests override it with a fake.
extern const state::Provider<std::shared_ptr<BarcodeScannerFactory>> barcodeScannerFactoryProvider;

} // namespace camera
