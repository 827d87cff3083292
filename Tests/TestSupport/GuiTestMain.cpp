#include <QApplication>

#include <gtest/gtest.h>

#include "TestSupport/PrivateHome.h"

// Widget suites: a QApplication on the offscreen platform unless the caller chose one.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    const PrivateHome home(argc, argv);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    PrivateTrashWatch::install();
    PrivateTemporaryWatch::install();
    return RUN_ALL_TESTS();
}
