// Entry point of the window tests: Qt's offscreen platform, one toolkit
// application object, then GoogleTest.
#include "toolkit/Application.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication qt(argc, argv);
    TApplication application;
    application.Initialize(argc, argv);
    return RUN_ALL_TESTS();
}
