#include <gtest/gtest.h>

#include <QApplication>

// Widget tests need one application object for the whole program, created before any test and destroyed after
// all of them.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
