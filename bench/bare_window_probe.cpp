// The yardstick of the window start benchmark: a Qt program that shows an empty window of the launcher's size.

#include "window_shown.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(1180, 760);
    window.show();
    orvane::bench::WindowShownReporter reporter(window);
    return app.exec();
}
