/*
 * Declares unplug in a top-level sim namespace, outside hidusb.
 */
#pragma once

namespace sim {
void unplug();
}
