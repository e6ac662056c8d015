#include "../../device/worker.h"
