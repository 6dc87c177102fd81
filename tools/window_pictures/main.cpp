#include "launcher/shell/application.h"
#include "launcher/shell/main_window.h"

#include <QApplication>

#include <cstdio>

using namespace orvane::ui;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvane-window-pictures FILE.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    applyLauncherLook(app);
    MainWindow window(orvane::settings{}, windowServices{});
    window.show();
    QApplication::processEvents();
    return window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
