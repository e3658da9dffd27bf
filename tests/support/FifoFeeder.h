#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

// Opens a FIFO for writing as soon as anyone opens it for reading, and hands that reader a preset,
// so that a store which opens the FIFO neither hangs the test nor goes unnoticed.
class FifoFeeder
{
public:
    explicit FifoFeeder (const juce::File& fifoToFeed)
        : fifo (fifoToFeed)
        , thread ([this] { run(); })
    {
    }

    ~FifoFeeder()
    {
        stop = true;
        thread.join();
    }

    bool wasOpenedByAReader() const { return opened; }

private:
    void run()
    {
        // a reader that closes first makes the write fail, not end the test
        sigset_t pipeSignal;
        sigemptyset (&pipeSignal);
        sigaddset (&pipeSignal, SIGPIPE);
        pthread_sigmask (SIG_BLOCK, &pipeSignal, nullptr);

        const juce::String preset ("<PARAMS presetName=\"From the pipe\"><PARAM id=\"mix\" value=\"0.125\"/></PARAMS>");

        while (!stop && !opened)
        {
            // without a reader this fails at once (ENXIO) instead of waiting
            const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

            if (fd < 0)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
                continue;
            }

            opened = true;
            [[maybe_unused]] const auto written = ::write (fd, preset.toRawUTF8(), preset.getNumBytesAsUTF8());
            ::close (fd);
        }
    }

    juce::File fifo;
    std::atomic<bool> stop { false }, opened { false };
    std::thread thread;
};
