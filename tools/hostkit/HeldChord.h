#pragma once

#include "tools/hostkit/HostedPlugin.h"

#include <atomic>
#include <initializer_list>
#include <thread>
#include <vector>

// A chord held on an audio thread of its own while it lives, as a DAW plays while the editor is open: the
// notes go in with the first block, then blocks of silence follow every 10 ms until it is destroyed.
class HeldChord
{
public:
    HeldChord (HostedPlugin& plugin, int blockSize, std::initializer_list<int> notes);
    ~HeldChord();

    HeldChord (const HeldChord&) = delete;
    HeldChord& operator= (const HeldChord&) = delete;

private:
    void play (HostedPlugin& plugin, int blockSize);

    std::vector<int> notes;
    std::atomic<bool> playing { true };
    std::thread audio;
};
