/*
 * The page calls refillPages and starts a temporary Worker, both reached through device/pagelink.h
 * alone.
 */
#include "device/pagelink.h"

void show()
{
    refillPages();
    Worker().start();
}
