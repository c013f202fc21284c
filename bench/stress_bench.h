// Figures of the conversion core under hostile input (see stress_bench.cpp).
#pragma once

#include <functional>

#include "core/engine.h"

// Reads a figure of the process's memory in MB ("VmRSS:", "VmHWM:").
using ResidentMb = std::function<double(const char* field)>;

void printStressFigures(kavri::Engine& eng, const ResidentMb& rss);
