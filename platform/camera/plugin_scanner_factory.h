#pragma once

#include "barcode_scanner.h"

#include <QString>

#include <memory>

namespace camera {

// The cameras of the camera plug-in at that path, loaded by the first scanner asked for.
// Without the plug-in, every scanner fails its starts with "cameraFailed".
class PluginScannerFactory final : public BarcodeScannerFactory {
public:
    explicit PluginScannerFactory(QString pluginPath) : m_pluginPath(std::move(pluginPath)) {}

    std::shared_ptr<BarcodeScanner> createQrScanner(CameraFacing facing) override;

private:
    QString m_pluginPath;
    std::shared_ptr<BarcodeScannerFactory> m_loaded;
};

// Scanners whose starts all fail with that error name.
class UnavailableScannerFactory final : public BarcodeScannerFactory {
public:
    explicit UnavailableScannerFactory(QString error) : m_error(std::move(error)) {}

    std::shared_ptr<BarcodeScanner> createQrScanner(CameraFacing facing) override;

private:
    QString m_error;
};

} // namespace camera
