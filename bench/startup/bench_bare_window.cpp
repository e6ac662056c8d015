// The yardstick of the start-up benchmark: the least a Qt Widgets program
// does to show a window of the main window's size.
#include "shell/startattributes.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    // Made as the program makes its windows: what they cost differs with it.
    setStartAttributes();
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1020, 700);
    window.show();
    return app.exec();
}
