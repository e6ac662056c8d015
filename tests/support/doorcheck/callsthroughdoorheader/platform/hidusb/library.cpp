/*
 * Library::open returns true for any non-null path without touching a device.
 */
#include "platform/hidusb/library.h"

bool hidusb::Library::open(const char *path)
{
    return path != nullptr;
}
