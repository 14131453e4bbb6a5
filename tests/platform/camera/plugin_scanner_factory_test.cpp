/*
 * Loads the camera plug-in through its factory and checks that a present and a missing plug-in
 * both yield a scanner, whose error appears only once it is started.
 */
#include "platform/camera/plugin_scanner_factory.h"
#include "support/build_paths.h"

#include "tests/support/run_task.h"

#include <QMediaDevices>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The scanners of the built camera plug-in, and of a plug-in that is not there.
TEST(PluginScannerFactoryTest, ScannersComeFromThePluginOrFailWithoutIt)
{
    // The expected "noCamera" holds only on a machine without a camera.
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    const struct {
        QString pluginPath;
        QString error;
    } cases[] = {
        {testsupport::buildPath("ORVANEL_CAMERA_PLUGIN"), QStringLiteral("noCamera")},
        {testsupport::buildPath("ORVANEL_CAMERA_PLUGIN") + QStringLiteral(".missing"), QStringLiteral("cameraFailed")},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.pluginPath.toStdString());
        camera::PluginScannerFactory factory(entry.pluginPath);
        const auto scanner = factory.createQrScanner(camera::CameraFacing::back);
        // Even with the plug-in file missing, creation gives a scanner without an error; the
        // failure is kept for start(), where a listener on errorChanged can see it.
        EXPECT_EQ(scanner->error(), QString());
        QSignalSpy changes(scanner.get(), &camera::BarcodeScanner::errorChanged);
        ASSERT_TRUE(changes.isValid());

        testsupport::runTask(scanner->start());
        EXPECT_EQ(scanner->error(), entry.error);
        EXPECT_GE(changes.size(), 1);
        // A second scanner comes from the plug-in loaded once.
        EXPECT_NE(factory.createQrScanner(camera::CameraFacing::front), nullptr);
        scanner->release();
    }
}

} // namespace
