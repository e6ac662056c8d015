/*
 * Includes worker.h by its bare name and holds a null Worker pointer.
 */
#include "worker.h"

Worker *worker = nullptr;
