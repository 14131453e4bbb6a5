/*
 * Starts the Qt camera scanner on a machine without a camera and checks that each start reports
 * the error anew until the scanner is released.
 */
#include "platform/camera/qt_camera_barcode_scanner.h"

#include "tests/support/run_task.h"

#include <QMediaDevices>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(QtCameraBarcodeScannerTest, AMachineWithoutACameraReportsNoCameraAtEachStart)
{
    // With a camera present, start() could succeed and the counts below would not hold.
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    camera::QtCameraScannerFactory factory;
    const auto scanner = factory.createQrScanner(camera::CameraFacing::back);
    EXPECT_EQ(scanner->error(), QString());
    QSignalSpy changes(scanner.get(), &camera::BarcodeScanner::errorChanged);

    testsupport::runTask(scanner->start());
    EXPECT_EQ(scanner->error(), QStringLiteral("noCamera"));
    testsupport::runTask(scanner->start());
    EXPECT_EQ(scanner->error(), QStringLiteral("noCamera"));
    // Cleared by the second start, then set again.
    EXPECT_EQ(changes.size(), 3);

    // After release() a start changes nothing: the count stays at three.
    scanner->release();
    testsupport::runTask(scanner->start());
    EXPECT_EQ(changes.size(), 3);
}

} // namespace
