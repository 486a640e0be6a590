// SPDX-License-Identifier: MIT
// Fields of a process's /proc/PID/status and of its threads' own, as the
// benchmarks read them from outside. The kernel counts the resident memory
// there from all of its per-processor counters; the peak that wait4 reports
// (ru_maxrss) is taken from their running totals alone, which lag behind by
// up to some hundred kilobytes a process, more or less from one start to
// the next, so a peak is read from here.
#ifndef MORVANE_BENCH_PROCSTATUS_H
#define MORVANE_BENCH_PROCSTATUS_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/types.h>
#include <vector>

// /proc/PID/task/TID for each thread of the process.
inline std::vector<std::string> tasksOf(pid_t pid)
{
    std::vector<std::string> out;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.')
                out.push_back(dir + "/" + e->d_name);
        }
        closedir(d);
    }
    return out;
}

// A field of /proc/PID/status, in its own unit (kB for memory); summed over
// the threads when perTask. 0 for a process that has gone.
inline long statusField(pid_t pid, const char* name, bool perTask = false)
{
    std::vector<std::string> files;
    if (perTask) {
        for (const std::string& t : tasksOf(pid))
            files.push_back(t + "/status");
    } else {
        files.push_back("/proc/" + std::to_string(pid) + "/status");
    }
    long sum = 0;
    const size_t n = std::strlen(name);
    for (const std::string& file : files) {
        std::FILE* f = std::fopen(file.c_str(), "r");
        if (!f)
            continue;
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, name, n) == 0 && line[n] == ':')
                sum += std::atol(line + n + 1);
        }
        std::fclose(f);
    }
    return sum;
}

#endif
