#include "device/d.h"
