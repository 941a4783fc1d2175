#pragma once

#include <cstdio>
#include <fstream>
#include <string>

namespace kinoloom::bench {

// The machine's load average over 1, 5 and 15 minutes: "3.2 2.9 2.5".
inline std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    file >> one >> five >> fifteen;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f", one, five, fifteen);
    return text;
}

} // namespace kinoloom::bench
