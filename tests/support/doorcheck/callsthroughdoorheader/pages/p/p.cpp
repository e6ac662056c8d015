/*
 * The page reaches the library calls only through the inline and template helpers of
 * device/pagelink.h.
 */
#include "device/pagelink.h"

bool openFromPage()
{
    refillPages();
    // The && stops early, so openWithLibrary runs only after openFromDoor returned true.
    return openFromDoor("/dev/hidraw0") && openWithLibrary("/dev/hidraw1");
}
