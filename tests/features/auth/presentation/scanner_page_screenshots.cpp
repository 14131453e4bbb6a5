// Renders the invitation scanner page twice and writes the PNG files into the folder given
// as the first argument: xvfb-run -a scanner_page_screenshots <folder>.
// qr_scanner_no_camera.png: the real camera layer on a machine without a camera.
// qr_scanner_preview.png: the fake camera showing an administrator's invitation.
#include "support/screenshot_display.h"
#include "support/screenshot_window.h"

#include "core/qr/qr_matrix.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/auth/domain/invitation/invitation_qr_payload.h"
#include "platform/camera/barcode_scanner_provider.h"
#include "platform/camera/fake_barcode_scanner.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Orvanel_AuthPlugin)

namespace {

// What the camera sees: an administrator's phone on a table, its dark screen showing the
// invitation code on a white square, held inside the aiming frame.
QImage cameraPicture()
{
    QImage picture(1280, 720, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient table(0, 0, 1280, 720);
    table.setColorAt(0, QColor(0x5B, 0x43, 0x32));
    table.setColorAt(1, QColor(0x3A, 0x2A, 0x1F));
    painter.fillRect(picture.rect(), table);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x14, 0x15, 0x18));
    painter.drawRoundedRect(QRectF(470, 40, 340, 660), 44, 44);
    painter.setBrush(QColor(0x2A, 0x2D, 0x33));
    painter.drawRoundedRect(QRectF(486, 70, 308, 600), 24, 24);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(530, 250, 220, 220), 10, 10);
    const QString payload = auth::buildRestaurantInviteQrPayload(
        QStringLiteral("admin-1"), QStringLiteral("ZLT-AB12CD34"), QStringLiteral("resto-1"), QStringLiteral("Le Port"));
    painter.drawImage(QPointF(540, 260), qr::QrMatrix::encode(payload).render(200, 6));
    return picture;
}

bool render(QQmlEngine &engine, view_model::ProviderScope &scope, const QString &file)
{
    engine.rootContext()->setContextProperty(QStringLiteral("pageScope"), &scope);
    return testsupport::renderWindowToFile(engine,
                                           QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Orvanel.Auth\n"
                                                          "ApplicationWindow { width: 1280; height: 720; "
                                                          "JoinRestaurantQrScannerPage { anchors.fill: parent; scope: pageScope } }"),
                                           file);
}

} // namespace

int main(int argc, char **argv)
{
    if (!testsupport::prepareScreenshotDisplay("scanner_page_screenshots"))
        return 2;
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));

    state::ProviderContainer systemCamera;
    view_model::ProviderScope systemScope(systemCamera);
    bool ok = render(engine, systemScope, folder + QStringLiteral("/qr_scanner_no_camera.png"));

    auto fakeCamera = std::make_shared<camera::FakeBarcodeScannerFactory>();
    fakeCamera->previewImage = cameraPicture();
    state::ProviderContainer fakeProviders;
    fakeProviders.overrideWithValue(camera::barcodeScannerFactoryProvider,
                                    std::shared_ptr<camera::BarcodeScannerFactory>(fakeCamera));
    view_model::ProviderScope fakeScope(fakeProviders);
    ok = render(engine, fakeScope, folder + QStringLiteral("/qr_scanner_preview.png")) && ok;
    return ok ? 0 : 1;
}
