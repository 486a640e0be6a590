// SPDX-License-Identifier: MIT
// A watchdog for commands that must not wait on a FIFO: if the command is
// still running when the time is up, the guard opens the FIFO itself, as
// reader and writer, so that a command blocked in open() or read() comes
// back, and the test can fail instead of hanging.
#ifndef MORVANE_TESTS_SUPPORT_FIFOGUARD_H
#define MORVANE_TESTS_SUPPORT_FIFOGUARD_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

class FifoGuard
{
public:
    FifoGuard(std::string fifoPath, std::chrono::milliseconds timeout = std::chrono::seconds(5))
        : path(std::move(fifoPath))
    {
        // A command that was let through as a writer writes into a pipe
        // that the guard closes again.
        std::signal(SIGPIPE, SIG_IGN);
        watcher = std::thread([this, timeout] { watch(timeout); });
    }
    ~FifoGuard()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        wake.notify_all();
        watcher.join();
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    // Whether the time ran out: the command waited on the FIFO.
    bool fired() const { return hung; }

private:
    void watch(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (wake.wait_for(lock, timeout, [this] { return done; }))
            return;
        hung = true;
        // Until the command has come back: it may block once in open() and
        // again in read().
        while (!done) {
            const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return done; });
        }
    }

    std::string path;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> hung { false };
    std::thread watcher;
};

#endif
