/*
 * The page includes app/postmsg.h, and through it the hidusb library header.
 */
#include "app/postmsg.h"

PostMsg *hub = nullptr;
