/*
 * Empty class D, included by both app/a.cpp and device/d.cpp.
 */
#pragma once

class D
{};
