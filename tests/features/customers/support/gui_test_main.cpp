#include <QGuiApplication>

#include <gtest/gtest.h>

// PDFs and images need the GUI module's fonts and image readers.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
