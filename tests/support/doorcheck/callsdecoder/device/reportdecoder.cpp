/*
 * Gives restartReReadTimer an empty body, so calls to it link and do nothing.
 */
#include "device/reportdecoder.h"

void restartReReadTimer() {}
