#pragma once

// How the program's windows are made, set before the application object
// exists. Header only, with nothing of the program behind it: the start-up
// benchmark's yardstick windows start the same way without linking it.

#include <QCoreApplication>

inline void setStartAttributes()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, false);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, false);
    // Every window is painted by the processor: no window asks for an OpenGL
    // surface, so the graphics driver (tens of megabytes, and much of the
    // time to the first frame) is never loaded.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);
}
