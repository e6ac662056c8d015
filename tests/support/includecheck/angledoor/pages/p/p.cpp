#include <device/worker.h>
