// The second yardstick of the start-up benchmark: the bare window plus what
// the program's first frame cannot do without, the list page's background
// picture drawn by a style sheet and a line of text in the program's
// Chinese-capable font. The program's cost above this one is its own.
#include "shell/startattributes.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    // Made as the program makes its windows: what they cost differs with it.
    setStartAttributes();
    QApplication app(argc, argv);
    QWidget window;
    window.setObjectName(QStringLiteral("floor"));
    window.setAttribute(Qt::WA_StyledBackground);
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(1020, 700);
    // Named through a search path, as the program does: the folder itself may
    // hold what a sheet's url() cannot.
    QDir::setSearchPaths(QStringLiteral("picture"),
                         {QCoreApplication::applicationDirPath() + QStringLiteral("/Picture")});
    window.setStyleSheet(QStringLiteral("#floor{border-image: url(picture:DialogChange/MainBack.png);}"));
    QLabel line(QStringLiteral("Click a device to start"), &window);
    line.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 14));
    line.setStyleSheet(QStringLiteral("color: #d8dde3;"));
    line.move(400, 500);
    window.show();
    return app.exec();
}
