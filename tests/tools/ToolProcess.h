#pragma once

#include <juce_core/juce_core.h>

// One run of a command-line program to its end, as a user runs it from a shell: its exit status and what it
// printed on standard output and standard error. Both go to files, not pipes: under Wine a process the program
// starts (the desktop) inherits its handles and would keep a pipe open after the program ends.
struct ToolProcess
{
    int exitCode = -1;
    juce::String out;
    juce::String err;

    static ToolProcess run (const juce::File& program, const juce::StringArray& args);
};
