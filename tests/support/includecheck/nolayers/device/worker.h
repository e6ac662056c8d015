/*
 * Forward-declares Worker for the page's plain device/worker.h include.
 */
#pragma once

class Worker;
