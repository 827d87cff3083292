#include <QCoreApplication>

#include <gtest/gtest.h>

#include "TestSupport/PrivateHome.h"

int main(int argc, char** argv)
{
    const PrivateHome home(argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    PrivateTrashWatch::install();
    PrivateTemporaryWatch::install();
    return RUN_ALL_TESTS();
}
