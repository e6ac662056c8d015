/*
 * Gives refillPages an empty body.
 */
#include "device/pagelink.h"

void refillPages() {}
