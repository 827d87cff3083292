#include <QCoreApplication>

#include <gtest/gtest.h>

#include "TestSupport/TestEnvironment.h"

int main(int argc, char** argv)
{
    clearBaseDirectoryVariables();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
