// The include path comes from the WORKER macro, not from a literal file name.
#define WORKER "device/worker.h"
#include WORKER
