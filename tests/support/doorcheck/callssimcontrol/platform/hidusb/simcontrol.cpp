/*
 * Defines hidusb::sim::restart with an empty body, so calling it changes nothing.
 */
#include "platform/hidusb/simcontrol.h"

void hidusb::sim::restart() {}
