/*
 * Returns one set of window flags for the program's frameless dialogs, picked at compile time by
 * operating system.
 */
#include "platform/desktop/dialogflags.h"

Qt::WindowFlags dialogWindowFlags()
{
#ifdef Q_OS_WIN
    return Qt::SubWindow | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
           | Qt::WindowMinimizeButtonHint;
#else
    return Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
#endif
}
