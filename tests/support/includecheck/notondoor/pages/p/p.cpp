#include "platform/hidusb/simcontrol.h"
