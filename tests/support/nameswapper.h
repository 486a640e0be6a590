// SPDX-License-Identifier: MIT
// Another process's swapping of two names in a directory anyone may fill
// (renameat2 with RENAME_EXCHANGE), as fast as it goes, on a thread of its
// own from its construction until stop(): what a command that works on one
// of the names meets while it runs.
#ifndef MORVANE_TESTS_SUPPORT_NAMESWAPPER_H
#define MORVANE_TESTS_SUPPORT_NAMESWAPPER_H

#include <QByteArray>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

class NameSwapper
{
public:
    // With pauseEvery, a pause of 5 ms whenever the swaps made are a
    // multiple of it, the names one way round, then the other, for a
    // command to get through whole.
    NameSwapper(QByteArray first, QByteArray second, int pauseEvery = 0)
        : a(std::move(first))
        , b(std::move(second))
    {
        swapper = std::thread([this, pauseEvery] {
            while (!done) {
                if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE)
                    == 0)
                    ++swaps;
                if (pauseEvery > 0 && swaps % pauseEvery == 0)
                    ::usleep(5000);
            }
        });
    }
    ~NameSwapper() { stop(); }
    NameSwapper(const NameSwapper&) = delete;
    NameSwapper& operator=(const NameSwapper&) = delete;

    // Ends the swapping; how many swaps were made.
    long stop()
    {
        done = true;
        if (swapper.joinable())
            swapper.join();
        return swaps;
    }

private:
    const QByteArray a;
    const QByteArray b;
    std::atomic<bool> done { false };
    std::atomic<long> swaps { 0 };
    std::thread swapper;
};

#endif
