#include <QGuiApplication>

#include <gtest/gtest.h>

// PDFs and images need the GUI module's fonts and image readers.
int main(int argc, char **argv)
{
    // Also when the test runner lists the cases, outside the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
