#pragma once

namespace hidusb {
namespace sim {

// Unplugs and plugs in again every simulated device.
void restart();

} // namespace sim
} // namespace hidusb
