/*
 * The page opens a hidraw path through a locally declared hidusb::Library and returns what open
 * returns.
 */
namespace hidusb {
class Library
{
public:
    bool open(const char *path);
};
} // namespace hidusb

bool openFromPage()
{
    hidusb::Library library;
    return library.open("/dev/hidraw0");
}
