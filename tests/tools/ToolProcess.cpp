/*
 * Starts a program with the given arguments, waits for it to end, and returns its exit status and
 * what it wrote on standard output and standard error. run creates two temporary files, and
 * runWithOutputs connects the child's outputs to them through the platform's own process API. run
 * then reads the files back once the child has ended. On Windows the arguments are joined into one
 * quoted command line; elsewhere they go to posix_spawn as an argument vector, with standard input
 * taken from /dev/null. A child that cannot be started, or that ends by a signal on POSIX, leaves
 * the status at -1.
 */
#include "tests/tools/ToolProcess.h"

#if JUCE_WINDOWS
 #include "state/WindowsApi.h"
#else
 #include <fcntl.h>
 #include <spawn.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

#include <vector>

namespace
{
#if JUCE_WINDOWS
// One argument as the C runtime splits a command line again: quoted, with its quotes and the backslashes
// before them escaped.
juce::String quotedArgument (const juce::String& arg)
{
    juce::String quoted ("\"");
    int backslashes = 0;
    // Backslashes are only counted until the next character shows what they stand before.
    for (auto c : arg)
    {
        if (c == '\\')
        {
            ++backslashes;
            continue;
        }
        // Before a quote each backslash is doubled and one more escapes the quote, so say "hi"
        // becomes "say \"hi\""; before other characters they pass as they were.
        quoted << juce::String::repeatedString ("\\", c == '"' ? 2 * backslashes + 1 : backslashes)
               << juce::String::charToString (c);
        backslashes = 0;
    }
    return quoted + juce::String::repeatedString ("\\", 2 * backslashes) + "\"";
}

int runWithOutputs (
    const juce::File& program, const juce::StringArray& args, const juce::File& out, const juce::File& err)
{
    // The program's path is quoted too, so a path with spaces stays one argument.
    juce::String commandLine = quotedArgument (program.getFullPathName());
    for (const auto& arg : args)
        commandLine << " " << quotedArgument (arg);

    // Inheritable handles, and CreateProcessW below passes TRUE, so the child gets the two files
    // as its standard output and error.
    SECURITY_ATTRIBUTES inherit { sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE };
    const auto open = [&] (const juce::File& file)
    {
        return CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
            nullptr);
    };
    HANDLE outHandle = open (out);
    HANDLE errHandle = open (err);

    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    // The child gets no standard input handle.
    startup.hStdInput = nullptr;
    startup.hStdOutput = outHandle;
    startup.hStdError = errHandle;
    PROCESS_INFORMATION process {};
    // CreateProcessW may write into the command-line buffer, so a modifiable copy is passed.
    std::wstring line (commandLine.toWideCharPointer());

    int status = -1;
    if (CreateProcessW (nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
    {
        // No time limit: a tool that never ends hangs the test.
        WaitForSingleObject (process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess (process.hProcess, &code))
            status = (int)code;
        CloseHandle (process.hThread);
        CloseHandle (process.hProcess);
    }
    // The parent's copies are closed whether or not the child started; run reads the files only
    // after this.
    CloseHandle (outHandle);
    CloseHandle (errHandle);
    return status;
}
#else
int runWithOutputs (
    const juce::File& program, const juce::StringArray& args, const juce::File& out, const juce::File& err)
{
    std::vector<std::string> strings { program.getFullPathName().toStdString() };
    for (const auto& arg : args)
        strings.push_back (arg.toStdString());
    std::vector<char*> argv;
    // argv points into strings, which must outlive the spawn; the vector ends with the null
    // pointer exec expects.
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Descriptors 0, 1 and 2 of the child: /dev/null for input, the two files, created or
    // truncated, for output and error.
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (
        &actions, 1, out.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (
        &actions, 2, err.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    pid_t pid = 0;
    int status = -1;
    // argv[0] is the full path, so no search of PATH is needed; the child inherits this process's
    // environment.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        int waited = 0;
        // Only a normal exit gives a status; a child ended by a signal leaves -1.
        if (waitpid (pid, &waited, 0) == pid && WIFEXITED (waited))
            status = WEXITSTATUS (waited);
    }
    posix_spawn_file_actions_destroy (&actions);
    return status;
}
#endif
} // namespace

ToolProcess ToolProcess::run (const juce::File& program, const juce::StringArray& args)
{
    // Both files are deleted when run returns, after their text has been read.
    juce::TemporaryFile out (".txt");
    juce::TemporaryFile err (".txt");

    ToolProcess result;
    result.exitCode = runWithOutputs (program, args, out.getFile(), err.getFile());
    // Windows programs end their lines with CR LF
    result.out = out.getFile().loadFileAsString().replace ("\r\n", "\n");
    result.err = err.getFile().loadFileAsString().replace ("\r\n", "\n");
    return result;
}
