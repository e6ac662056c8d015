namespace hidusb {
namespace sim {
void restart();
} // namespace sim
} // namespace hidusb

void replugFromPage()
{
    hidusb::sim::restart();
}
