/*
 * UsbFinderC_Open returns true for any non-null path and opens nothing.
 */
#include "platform/hidusb/hidusb.h"

bool UsbFinderC_Open(const char *path)
{
    return path != nullptr;
}
