#include "presets/PresetFileWriter.h"

#include "state/PlatformFiles.h"

namespace
{
const char* const temporarySuffix = ".saving";
constexpr int temporaryTagLength = 8;

// A save takes milliseconds; a temporary this old belongs to no save still running, in this
// instance or in another one sharing the folder.
const juce::RelativeTime staleAge = juce::RelativeTime::minutes (1);

// The temporary beside the target is hidden and does not end in the preset extension, so that
// neither a listing during the save nor one after a crash mid-save takes it for a preset.
juce::File temporaryFileFor (const juce::File& target)
{
    for (;;)
    {
        const auto temporary = target.getSiblingFile ("." + target.getFileName() + "."
            + juce::Uuid().toString().substring (0, temporaryTagLength) + temporarySuffix);

        if (!temporary.exists())
            return temporary;
    }
}

// "." + <name><extension> + "." + eight lower-case hex digits + ".saving", as temporaryFileFor makes them.
bool isTemporaryName (const juce::String& fileName, const juce::String& extension)
{
    if (!fileName.startsWithChar ('.') || !fileName.endsWith (temporarySuffix))
        return false;

    const auto stem = fileName.substring (1, fileName.length() - juce::String (temporarySuffix).length());
    const auto tag = stem.fromLastOccurrenceOf (".", false, false);
    const auto target = stem.upToLastOccurrenceOf (".", false, false);

    return tag.length() == temporaryTagLength && tag.containsOnly ("0123456789abcdef")
        && target.length() > extension.length() && target.endsWith (extension);
}
} // namespace

namespace PresetFileWriter
{
bool writeReplacing (const void* data, size_t size, const juce::File& target)
{
    juce::TemporaryFile temporary (target, temporaryFileFor (target));

    {
        // Unbuffered, so the one write reaches the file at once and its result says whether all of it
        // did: a buffered stream drops the result of a short write when it flushes.
        juce::FileOutputStream out (temporary.getFile(), 0);

        if (!out.openedOk() || !out.write (data, size))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // What counts is what the file holds: a short write that some path took for success must not
    // replace a good preset with a cut one.
    if (temporary.getFile().getSize() != (juce::int64)size)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

void removeStaleTemporaries (const juce::File& folder, const juce::String& extension)
{
    // Without a preset folder there is nothing of ours to clear; an empty path would mean the working directory.
    if (folder == juce::File())
        return;

    const auto cutOff = juce::Time::getCurrentTime() - staleAge;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + juce::String (temporarySuffix)))
        if (isTemporaryName (file.getFileName(), extension) && !file.isSymbolicLink()
            && PlatformFiles::isRegularFile (file) && file.getLastModificationTime() < cutOff)
            file.deleteFile();
}
} // namespace PresetFileWriter
