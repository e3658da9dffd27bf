#pragma once

#include <juce_core/juce_core.h>

#if !JUCE_WINDOWS
 #include <csignal>
 #include <sys/resource.h>

// Caps how far any file of this process may grow for the lifetime of the object, as a disk with that much room
// would: a write across the cap writes what fits and reports the shorter count, one past it fails (with SIGXFSZ
// ignored, as it is while the cap holds). A cap of 4096 on a new file is a disk with one page free.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
        : previousHandler (std::signal (SIGXFSZ, SIG_IGN))
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        auto capped = previous;
        capped.rlim_cur = bytes;
        inPlace = ::setrlimit (RLIMIT_FSIZE, &capped) == 0;
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    bool isInPlace() const { return inPlace; }

private:
    void (*previousHandler) (int);
    rlimit previous {};
    bool inPlace = false;

    JUCE_DECLARE_NON_COPYABLE (FileSizeLimit)
};
#endif
