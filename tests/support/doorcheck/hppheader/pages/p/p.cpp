/*
 * The page holds only a null Worker pointer, with Worker declared in device/worker.hpp.
 */
#include "device/worker.hpp"

Worker *worker = nullptr;
