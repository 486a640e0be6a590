// SPDX-License-Identifier: MIT
// Shared by the benchmarks: times ours and its floors in paired runs and
// prints the figures as "NAME: VALUE UNIT" and "ratio NAME: R" lines, one per
// figure, so that runs can be compared line by line.
//
// A busy machine slows some stretches of a run more than others, and a ratio
// of two medians taken minutes apart moves with it. So the cases that are
// compared form a group; every round runs each group once, its cases back to
// back in a fresh random order, and a ratio is the median over the rounds of
// that round's ours over that round's floor. Times are medians over the
// rounds.
//
// A process also sets a ratio of its own: where its memory happens to lie
// makes copies and caches faster or slower for one case than for another, by
// up to a tenth, and every round of that process shares it. So the rounds are
// shared out among several runs of the same program, one after the other,
// each a fresh process with its own memory layout, and their rounds are
// pooled.
#ifndef MORVANE_BENCH_FIGURES_H
#define MORVANE_BENCH_FIGURES_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace figures {

// Keeps the compiler from dropping a result that nothing reads: the value
// must be in memory here, as if something read it. Only its address goes
// into the asm; a struct passed by value would be copied and read back
// whole, and that read of just-written parts stalls the processor for longer
// than a small loop body takes.
template <typename T> inline void keep(const T& value)
{
    asm volatile("" : : "r"(&value) : "memory");
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A case runs its loop body the given number of times.
using Loop = std::function<void(long iterations)>;

class Rounds
{
public:
    // The number of rounds, the number of processes they are shared out
    // among and the least time of one run of a case; the command line may
    // set them as --rounds=N, --processes=N and --min-time=SECONDS. A
    // process started by run() is told its share as --worker=ROUNDS,SEED.
    Rounds(int argc, char** argv, int rounds, int processes, double minTime)
        : rounds_(rounds)
        , processes_(processes)
        , minTime_(minTime)
        , program_(argv[0])
    {
        for (int i = 1; i < argc; ++i) {
            if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
                rounds_ = std::atoi(argv[i] + 9);
            } else if (std::strncmp(argv[i], "--processes=", 12) == 0) {
                processes_ = std::atoi(argv[i] + 12);
            } else if (std::strncmp(argv[i], "--min-time=", 11) == 0) {
                minTime_ = std::atof(argv[i] + 11);
                minTimeArgument_ = argv[i];
            } else if (std::sscanf(argv[i], "--worker=%d,%u", &rounds_, &seed_) == 2) {
                worker_ = true;
                processes_ = 1;
            } else {
                std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[i]);
                std::exit(2);
            }
        }
        if (rounds_ < 1 || processes_ < 1 || !(minTime_ > 0)) {
            std::fprintf(stderr,
                "%s: --rounds and --processes must be at least 1, --min-time above 0\n", argv[0]);
            std::exit(2);
        }
        processes_ = std::min(processes_, rounds_);
    }

    int rounds() const { return rounds_; }

    // A case of the group last begun; returns its number.
    int add(Loop loop)
    {
        if (groups_.empty())
            group();
        cases_.push_back({ std::move(loop), 1, {} });
        groups_.back().push_back(static_cast<int>(cases_.size()) - 1);
        return static_cast<int>(cases_.size()) - 1;
    }
    void group() { groups_.emplace_back(); }

    // Times every case in every round. Shared out among processes, the
    // rounds are run by fresh starts of this program, which must set up the
    // same cases in the same order; a worker prints its times and ends here.
    void run()
    {
        if (processes_ > 1) {
            for (int p = 0; p < processes_; ++p)
                runWorker(rounds_ / processes_ + (p < rounds_ % processes_ ? 1 : 0), 2026u + p);
            return;
        }
        runHere();
        if (worker_) {
            for (const Case& c : cases_)
                for (double t : c.times)
                    std::printf("%a\n", t);
            std::fflush(stdout);
            std::_Exit(0);
        }
    }

    // Median seconds per iteration.
    double time(int c) const { return median(cases_[c].times); }

    // Median over the rounds of ours over floor; with several cases on each
    // side, of their sums.
    double ratio(int ours, int floor) const { return ratio(&ours, &floor, 1); }
    double ratio(const int* ours, const int* floor, int n) const
    {
        std::vector<double> r;
        for (int round = 0; round < rounds_; ++round) {
            double a = 0;
            double b = 0;
            for (int i = 0; i < n; ++i) {
                a += cases_[ours[i]].times[round];
                b += cases_[floor[i]].times[round];
            }
            r.push_back(a / b);
        }
        return median(r);
    }

private:
    void runHere()
    {
        for (Case& c : cases_)
            calibrate(c);
        std::mt19937 shuffle(seed_);
        std::vector<std::size_t> order(groups_.size());
        for (std::size_t g = 0; g < order.size(); ++g)
            order[g] = g;
        for (int r = 0; r < rounds_; ++r) {
            std::shuffle(order.begin(), order.end(), shuffle);
            for (std::size_t g : order) {
                std::vector<int> members = groups_[g];
                std::shuffle(members.begin(), members.end(), shuffle);
                for (int c : members)
                    cases_[c].times.push_back(timeOnce(cases_[c]));
            }
        }
    }

    // One fresh process of this program runs the given number of rounds; its
    // times, case by case and round by round, are added to the rounds so far.
    void runWorker(int rounds, unsigned seed)
    {
        const std::string share = "--worker=" + std::to_string(rounds) + "," + std::to_string(seed);
        std::vector<char*> args { const_cast<char*>(program_), const_cast<char*>(share.c_str()) };
        if (minTimeArgument_)
            args.push_back(const_cast<char*>(minTimeArgument_));
        args.push_back(nullptr);

        int out[2];
        if (pipe(out) != 0)
            fail("cannot make a pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        pid_t child;
        const int spawned
            = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0)
            fail("cannot start a worker");

        std::FILE* in = fdopen(out[0], "r");
        std::vector<double> times;
        double t;
        while (in && std::fscanf(in, "%la", &t) == 1)
            times.push_back(t);
        if (in)
            std::fclose(in);
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0
            || times.size() != cases_.size() * static_cast<std::size_t>(rounds))
            fail("a worker failed");
        for (std::size_t c = 0; c < cases_.size(); ++c)
            cases_[c].times.insert(cases_[c].times.end(), times.begin() + c * rounds,
                times.begin() + (c + 1) * rounds);
    }

    void fail(const char* what) const
    {
        std::fprintf(stderr, "%s: %s\n", program_, what);
        std::exit(1);
    }

    struct Case
    {
        Loop loop;
        long iterations;
        std::vector<double> times;
    };

    static double seconds(const Case& c)
    {
        const auto start = std::chrono::steady_clock::now();
        c.loop(c.iterations);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Enough iterations that one run takes about the least time.
    void calibrate(Case& c) const
    {
        c.iterations = 1;
        for (;;) {
            const double t = seconds(c);
            if (t >= minTime_)
                return;
            const double scale = t > 0 ? 1.2 * minTime_ / t : 10;
            c.iterations = std::max(
                c.iterations + 1, static_cast<long>(c.iterations * std::min(scale, 10.0)));
        }
    }

    static double timeOnce(const Case& c) { return seconds(c) / static_cast<double>(c.iterations); }

    int rounds_;
    int processes_;
    double minTime_;
    const char* program_;
    const char* minTimeArgument_ = nullptr;
    bool worker_ = false;
    unsigned seed_ = 2026;
    std::vector<Case> cases_;
    std::vector<std::vector<int>> groups_;
};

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

// The four directions of a benchmark: ours and a floor for each, by case
// number. Prints each direction's floor as NAME.DIRECTION.floor and the ratio
// as "ratio NAME.DIRECTION", then the mean over the directions as
// NAME.floor and "ratio NAME"; with withOurs, ours too, as NAME.DIRECTION and
// NAME (a second floor of the same cases leaves them out). Scale turns
// seconds into the unit. Returns the mean ratio.
struct Directions
{
    int ours[4];
    int floor[4];
};
inline double directions(const Rounds& rounds, const std::string& name, const Directions& cases,
    const char* const (&directionNames)[4], double scale, const char* unit, bool withOurs = true)
{
    double ours = 0;
    double floor = 0;
    for (int d = 0; d < 4; ++d) {
        const std::string each = name + "." + directionNames[d];
        const double t = rounds.time(cases.ours[d]) * scale;
        const double f = rounds.time(cases.floor[d]) * scale;
        if (withOurs)
            value(each, t, unit);
        value(each + ".floor", f, unit);
        ratio(each, rounds.ratio(cases.ours[d], cases.floor[d]));
        ours += t;
        floor += f;
    }
    if (withOurs)
        value(name, ours / 4, unit);
    value(name + ".floor", floor / 4, unit);
    const double r = rounds.ratio(cases.ours, cases.floor, 4);
    ratio(name, r);
    return r;
}

} // namespace figures

#endif
