/*
 * A PostMsg header that also brings the hidusb library header to every file including it.
 */
#pragma once

#include "platform/hidusb/hidusb.h"

class PostMsg
{
public:
    /* Starts at zero; no code here changes it. */
    int openDevices = 0;
};
