/*
 * Loads the camera plug-in when the first scanner is requested and passes requests on to the
 * factory it creates. If loading fails, a factory of unavailable scanners takes its place, so
 * callers get a scanner either way and learn of the failure from its error after start.
 */
#include "plugin_scanner_factory.h"

#include "barcode_scanner_plugin.h"

#include <QLoggingCategory>
#include <QPluginLoader>

namespace camera {

namespace {

Q_LOGGING_CATEGORY(cameraLog, "orvanel.camera")

class UnavailableScanner final : public BarcodeScanner {
public:
    explicit UnavailableScanner(QString error) : m_failure(std::move(error)) {}

    QCoro::Task<void> start() override
    {
        // The failure shows only from the first start on; later starts find it set and emit
        // nothing, and a released scanner stays silent.
        if (!m_released && m_error.isEmpty()) {
            m_error = m_failure;
            emit errorChanged();
        }
        co_return;
    }
    void setPreview(QObject *) override {}
    QString error() const override { return m_error; }
    void release() override { m_released = true; }

private:
    QString m_failure;
    QString m_error;
    bool m_released = false;
};

} // namespace

std::shared_ptr<BarcodeScanner> PluginScannerFactory::createQrScanner(CameraFacing facing)
{
    if (!m_loaded) {
        // Never unloaded: its scanners and their code may outlive this factory.
        QPluginLoader loader(m_pluginPath);
        // Null both when the library cannot be loaded and when its root object lacks this
        // interface.
        auto *plugin = qobject_cast<BarcodeScannerPlugin *>(loader.instance());
        if (plugin) {
            m_loaded = plugin->createFactory();
        } else {
            qCWarning(cameraLog) << "camera plug-in not loaded:" << loader.errorString();
            // Kept like a real factory, so a failed load is not tried again by this object.
            m_loaded = std::make_shared<UnavailableScannerFactory>(QStringLiteral("cameraFailed"));
        }
    }
    return m_loaded->createQrScanner(facing);
}

std::shared_ptr<BarcodeScanner> UnavailableScannerFactory::createQrScanner(CameraFacing)
{
    return std::make_shared<UnavailableScanner>(m_error);
}

} // namespace camera
