// SPDX-License-Identifier: MIT
// The timing of the turn and frame benchmarks, on Google Benchmark, and the
// lines they print: "NAME: VALUE UNIT", "ratio NAME: R" (ours over a floor
// measured in the same run) and "# goal ...: met" or "MISSED".
//
// Every case runs in short repetitions, and the repetitions of all cases run
// in one random order, so that a slow stretch of a busy machine falls on ours
// and on its floors alike. A process also sets a ratio of its own: where its
// memory happens to lie makes copies and caches faster for one case than for
// another, for the whole life of the process. So 15 fresh runs of the program
// measure one after the other, each with its own memory layout, and each
// reports its medians over its repetitions. A time is the median of those
// medians over the runs, a ratio the median over the runs of that run's ratio.
#ifndef MORVANE_BENCH_FIGURES_H
#define MORVANE_BENCH_FIGURES_H

#include "median.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace figures {

// A case: the step runs once per timed iteration and is given its number,
// from 0, to pick the board it works on.
template <typename Step> void add(const std::string& name, Step step)
{
    benchmark::RegisterBenchmark(name.c_str(), [step](benchmark::State& state) {
        long i = 0;
        for (auto _ : state)
            step(i++);
    })->UseRealTime();
}

// Seconds per iteration of every repetition of every case, by case.
class Collect : public benchmark::BenchmarkReporter
{
public:
    std::map<std::string, std::vector<double>> seconds;

    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds[run.run_name.function_name].push_back(
                    run.real_accumulated_time / static_cast<double>(run.iterations));
        }
    }
};

// Each run's median seconds per iteration, by case.
class Figures
{
public:
    std::vector<std::map<std::string, double>> runs;

    double seconds(const std::string& name) const
    {
        std::vector<double> v;
        for (const auto& run : runs)
            v.push_back(run.at(name));
        return median(v);
    }
    double ratio(const std::string& ours, const std::string& floor) const
    {
        std::vector<double> v;
        for (const auto& run : runs)
            v.push_back(run.at(ours) / run.at(floor));
        return median(v);
    }
};

// Measures every case added. Google Benchmark's flags on the command line
// come after these defaults: 15 repetitions of at least 10 ms each, after a
// warm-up, in random order. --processes=N sets the number of runs; each must
// add the same cases.
inline Figures run(int argc, char** argv)
{
    int processes = 15;
    bool worker = false;
    std::vector<std::string> flags { argv[0], "--benchmark_repetitions=15",
        "--benchmark_min_time=0.01", "--benchmark_min_warmup_time=0.05",
        "--benchmark_enable_random_interleaving=true" };
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--processes=", 12) == 0)
            processes = std::atoi(argv[i] + 12);
        else if (std::strcmp(argv[i], "--worker") == 0)
            worker = true;
        else
            flags.push_back(argv[i]);
    }

    Figures figures;
    if (worker || processes <= 1) {
        std::vector<char*> args;
        for (std::string& f : flags)
            args.push_back(f.data());
        int count = static_cast<int>(args.size());
        benchmark::Initialize(&count, args.data());
        if (benchmark::ReportUnrecognizedArguments(count, args.data()))
            std::exit(2);
        Collect collect;
        benchmark::RunSpecifiedBenchmarks(&collect);
        figures.runs.emplace_back();
        for (const auto& [name, times] : collect.seconds)
            figures.runs.back()[name] = median(times);
        if (!worker)
            return figures;
        for (const auto& [name, t] : figures.runs.back())
            std::printf("%s %a\n", name.c_str(), t);
        std::fflush(stdout);
        std::_Exit(0);
    }

    char* self = realpath("/proc/self/exe", nullptr);
    std::string command = std::string("'") + self + "' --worker";
    std::free(self);
    for (int i = 1; i < argc; ++i)
        command += std::string(" '") + argv[i] + "'";
    for (int p = 0; p < processes; ++p) {
        std::FILE* in = popen(command.c_str(), "r");
        figures.runs.emplace_back();
        char name[256];
        double t;
        while (in && std::fscanf(in, "%255s %la", name, &t) == 2)
            figures.runs.back()[name] = t;
        if (!in || pclose(in) != 0) {
            std::fprintf(stderr, "%s: a measuring run failed\n", argv[0]);
            std::exit(1);
        }
    }
    return figures;
}

inline void value(const std::string& name, double v, const char* unit)
{
    std::printf("%s: %.4g %s\n", name.c_str(), v, unit);
}

inline void ratio(const std::string& name, double r)
{
    std::printf("ratio %s: %.3f\n", name.c_str(), r);
}

// A goal line, marked as a comment so that the figures stay easy to compare.
inline void goal(const std::string& what, bool met)
{
    std::printf("# goal %s: %s\n", what.c_str(), met ? "met" : "MISSED");
}

} // namespace figures

#endif
