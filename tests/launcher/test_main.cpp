#include <gtest/gtest.h>

#include "launcher/tasks/background_task.h"

#include <QApplication>

// Widget tests need one application object for the whole program, created before any test and destroyed after
// all of them.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // A test may end while a window's pictures are still being prepared on the launcher's pool. They use Qt's own
    // image threads, which go with the application object: the pool's tasks end first.
    orvane::ui::backgroundPool().waitForDone();
    return result;
}
