/*
 * Forward-declares Worker; the page includes this header through a macro.
 */
#pragma once

class Worker;
