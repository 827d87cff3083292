#include <QApplication>

#include <gtest/gtest.h>

#include "TestSupport/TestEnvironment.h"

// Widget suites: a QApplication on the offscreen platform unless the caller chose one.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    clearBaseDirectoryVariables();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
