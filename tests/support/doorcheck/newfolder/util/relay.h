#pragma once

#include "device/worker.h"
