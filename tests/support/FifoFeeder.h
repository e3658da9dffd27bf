#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <thread>

#if JUCE_WINDOWS
 #include "state/WindowsApi.h"

// Windows keeps named pipes in a namespace of their own (\\.\pipe\...), not in folders: the feeder
// creates the pipe it is given and hands a preset to whoever connects to it, so that a reader which
// opens the pipe neither hangs the test nor goes unnoticed.
class FifoFeeder
{
public:
    explicit FifoFeeder (const juce::File& pipeToFeed)
        : pipe (::CreateNamedPipeW (serverName (pipeToFeed).toWideCharPointer(),
            PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
            4096, 4096, 0, nullptr))
        , connection (::CreateEventW (nullptr, TRUE, FALSE, nullptr))
        , written (::CreateEventW (nullptr, TRUE, FALSE, nullptr))
    {
        // Listening before the constructor returns, so that no reader comes too early to be seen.
        if (listening)
        {
            overlapped.hEvent = connection;
            const bool done = ::ConnectNamedPipe (pipe, &overlapped) != 0;
            const auto error = ::GetLastError();
            // a reader that came and went already leaves the pipe closing (ERROR_NO_DATA)
            connectState = done || error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA ? connectedNow
                : error == ERROR_IO_PENDING                                              ? waiting
                                                                                         : failed;
        }

        thread = std::thread ([this] { run(); });
    }

    ~FifoFeeder()
    {
        stop = true;
        thread.join();
        ::CloseHandle (connection);
        ::CloseHandle (written);
    }

    bool isListening() const { return listening; }

    // The connection's event tells at once, before the feeder's thread has seen it.
    bool wasOpenedByAReader() const
    {
        return connectState == connectedNow
            || (connectState == waiting && ::WaitForSingleObject (connection, 0) == WAIT_OBJECT_0);
    }

    // A pipe of one's own, named in the form that a File can hold: a File folds the usual prefix
    // "\\.\pipe\" to "\pipe\", and "\\?\pipe\" names the same pipe.
    static juce::File uniquePipe() { return juce::File ("\\\\?\\pipe\\kelvo-" + juce::Uuid().toString()); }

private:
    static juce::String serverName (const juce::File& pipe)
    {
        return "\\\\.\\" + pipe.getFullPathName().fromFirstOccurrenceOf ("\\\\?\\", false, false);
    }

    void run()
    {
        if (listening)
        {
            feedTheFirstReader();
            // Closing the pipe ends a reader's wait for more.
            ::CloseHandle (pipe);
        }
    }

    void feedTheFirstReader()
    {
        DWORD transferred = 0;

        if (connectState == failed)
            return;

        if (connectState == waiting)
        {
            // A reader that came and went while stop was being set still counts.
            while (::WaitForSingleObject (connection, 5) != WAIT_OBJECT_0)
            {
                if (stop && ::WaitForSingleObject (connection, 0) != WAIT_OBJECT_0)
                {
                    // issued by the constructor's thread, so cancelled by name
                    ::CancelIoEx (pipe, &overlapped);
                    ::GetOverlappedResult (pipe, &overlapped, &transferred, TRUE);
                    return;
                }
            }
        }

        const juce::String preset ("<PARAMS presetName=\"From the pipe\"><PARAM id=\"mix\" value=\"0.125\"/></PARAMS>");
        OVERLAPPED write {};
        write.hEvent = written;

        // The pipe's buffer takes the whole preset, so the write ends without waiting for the reader.
        if (::WriteFile (pipe, preset.toRawUTF8(), (DWORD)preset.getNumBytesAsUTF8(), nullptr, &write) == 0
            && ::GetLastError() == ERROR_IO_PENDING)
            ::GetOverlappedResult (pipe, &write, &transferred, TRUE);
    }

    enum ConnectState
    {
        failed,
        waiting,
        connectedNow
    };

    HANDLE pipe, connection, written;
    const bool listening = pipe != INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped {};
    ConnectState connectState = failed;
    std::atomic<bool> stop { false };
    std::thread thread;
};
#else
 #include <csignal>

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
#endif
