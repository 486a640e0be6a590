// SPDX-License-Identifier: MIT
// Shared by the benchmarks: runs the registered Google Benchmark cases with
// interleaved repetitions and hands back each case's median, and prints the
// figures as "NAME: VALUE UNIT" and "ratio NAME: R" lines, one per figure,
// so that runs can be compared line by line.
#ifndef MORVANE_BENCH_FIGURES_H
#define MORVANE_BENCH_FIGURES_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace figures {

// Median real time per iteration, in seconds, by case name.
using Medians = std::map<std::string, double>;

class Collector : public benchmark::BenchmarkReporter
{
public:
    Medians medians;

    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                std::fprintf(
                    stderr, "%s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
                std::exit(1);
            }
            // With one repetition there is no aggregate; the run itself stands.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (median || single) {
                medians[run.run_name.function_name]
                    = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }
};

// Runs every registered case. Ours and its floor are repeated in random
// interleaving, so that a slow stretch of a noisy machine hits both alike.
// Flags on the command line (--benchmark_...) override these defaults.
inline Medians run(int argc, char** argv)
{
    std::vector<char*> args { argv[0] };
    static char repetitions[] = "--benchmark_repetitions=15";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char minTime[] = "--benchmark_min_time=0.05";
    args.push_back(repetitions);
    args.push_back(interleave);
    args.push_back(minTime);
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        std::exit(2);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    return collector.medians;
}

inline double need(const Medians& medians, const std::string& name)
{
    const auto it = medians.find(name);
    if (it == medians.end()) {
        std::fprintf(stderr, "no figure for %s (filtered out?)\n", name.c_str());
        std::exit(1);
    }
    return it->second;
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

// Prints each direction's figure, its floor and their ratio, then the mean
// over the four directions with its ratio, for the cases NAME.DIRECTION and
// NAME.DIRECTION.floor; scale turns seconds into the unit. Returns the mean
// of ours and of the floor.
struct Means
{
    double ours;
    double floor;
};
inline Means directions(const Medians& medians, const std::string& name,
    const char* const (&directionNames)[4], double scale, const char* unit)
{
    Means sum { 0, 0 };
    for (const char* direction : directionNames) {
        const std::string each = name + "." + direction;
        const double t = need(medians, each) * scale;
        const double f = need(medians, each + ".floor") * scale;
        value(each, t, unit);
        value(each + ".floor", f, unit);
        ratio(each, t / f);
        sum.ours += t;
        sum.floor += f;
    }
    const Means mean { sum.ours / 4, sum.floor / 4 };
    value(name, mean.ours, unit);
    value(name + ".floor", mean.floor, unit);
    ratio(name, mean.ours / mean.floor);
    return mean;
}

} // namespace figures

#endif
