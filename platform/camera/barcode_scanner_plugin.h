#pragma once

#include "barcode_scanner.h"

#include <QtPlugin>

#include <memory>

namespace camera {

// What the camera plug-in offers: it holds the camera code (Qt Multimedia, zbar) so that
// only the scanner page loads those libraries.
class BarcodeScannerPlugin {
public:
    virtual ~BarcodeScannerPlugin() = default;
    virtual std::shared_ptr<BarcodeScannerFactory> createFactory() = 0;
};

} // namespace camera

#define ORVANEL_BARCODE_SCANNER_PLUGIN_IID "orvanel.camera.BarcodeScannerPlugin/1"
Q_DECLARE_INTERFACE(camera::BarcodeScannerPlugin, ORVANEL_BARCODE_SCANNER_PLUGIN_IID)
