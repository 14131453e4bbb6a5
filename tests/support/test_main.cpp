#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test binary gets a Qt event loop; coroutine tests run on it through run_task.h.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
