/*
 * Keeps two atomic tables, controller to parameter index and parameter index to controller, which
 * assignMappingLocked keeps as inverses by breaking both old links before writing a new pair. On
 * the audio thread handleIncomingMidi either captures one packed controller and value while
 * learning is armed, or stores a scaled value and a pending flag for the mapped parameter. The
 * timer then finishes a capture by assigning the mapping and queuing the captured value, forwards
 * pending values to the host inside change gestures, and ends a gesture once its parameter has
 * been still for the timeout. Mappings persist as "controller=paramID;" text, and restoring
 * rebuilds the whole map under the writer lock.
 */
#include "processor/MidiLearnManager.h"

#include "state/Utf8Repair.h"

#include <cstring>

namespace
{
// Decimal reader for map tokens: leading white space and one sign, stops at the
// first non-digit, no digits give 0. Saturates instead of overflowing.
int readControllerNumber (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    int value = 0;

    for (;;)
    {
        const auto c = p.getAndAdvance();

        if (c < '0' || c > '9')
            break;

        // The cap keeps value * 10 far below int overflow; e.g. "99999999" reads as 100000, which
        // the caller then rejects as out of range.
        value = juce::jmin (value * 10 + (int)(c - '0'), 100000);
    }

    return negative ? -value : value;
}
} // namespace

MidiLearnManager::MidiLearnManager (juce::AudioProcessorValueTreeState& state)
    : valueTreeState (state)
    , clock (&juce::Time::getMillisecondCounter)
{
    // Only ranged parameters get a slot, and only the first 128 of them; the slot is the count of
    // ranged parameters before it, so it can differ from the processor's own parameter index.
    for (auto* p : valueTreeState.processor.getParameters())
    {
        if (numParameters >= maxParameters)
            break;

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            parameters[(size_t)numParameters] = ranged;
            parameterIndexById[ranged->paramID] = numParameters;
            ++numParameters;
        }
    }

    // The brace initialisers leave these atomics at zero, which would read as controller 0 or
    // parameter 0, so every entry is set to -1 here before the timer starts.
    for (auto& entry : ccToParam)
        entry.exchange (-1);
    for (auto& entry : paramToCc)
        entry.exchange (-1);
    for (auto& entry : pendingValue)
        entry.exchange (0.0f);
    for (auto& entry : valuePending)
        entry.exchange (false);
    learnTarget.exchange (-1);
    capturedController.exchange (-1);

    startTimer (timerIntervalMs);
}

MidiLearnManager::~MidiLearnManager()
{
    // The timer stops first so no tick can open a gesture while the open ones are being closed;
    // each open gesture gets its matching end.
    stopTimer();

    for (int i = 0; i < numParameters; ++i)
    {
        if (gestureOpen[(size_t)i])
        {
            parameters[(size_t)i]->endChangeGesture();
            gestureOpen[(size_t)i] = false;
        }
    }
}

void MidiLearnManager::handleIncomingMidi (const juce::MidiBuffer& midi) noexcept
{
    for (const auto event : midi)
    {
        // Only three-byte control changes pass; the channel nibble is masked away, so a mapping
        // answers a controller on all 16 channels.
        if (event.numBytes != 3 || (event.data[0] & 0xF0) != 0xB0)
            continue;

        const int controller = event.data[1] & 0x7F;
        const int value = event.data[2] & 0x7F;

        if (!isLearnableController (controller))
            continue;

        // A capture packs controller and value into one int so the timer reads both with one load;
        // e.g. controller 74 at value 100 becomes 74 * 256 + 100 = 19044.
        if (learnTarget.load() >= 0)
        {
            // while armed the first learnable message is captured and nothing is applied
            if (capturedController.load() < 0)
                capturedController.store ((controller << 8) | value);

            continue;
        }

        const int index = ccToParam[(size_t)controller].load();

        if (index >= 0 && index < maxParameters)
        {
            // The value is stored before the flag is released, so a timer that sees the flag also
            // sees the value; several messages in one tick overwrite each other and only the
            // latest is forwarded.
            pendingValue[(size_t)index].store ((float)value / 127.0f);
            valuePending[(size_t)index].store (true, std::memory_order_release);
        }
    }
}

void MidiLearnManager::timerCallback()
{
    // try_to_lock keeps the message thread from blocking behind a restore; the whole tick is
    // skipped and nothing pending is lost.
    const std::unique_lock<std::mutex> restore (restoreLock, std::try_to_lock);

    if (!restore.owns_lock())
        return;

    const int captured = capturedController.load();

    if (captured >= 0)
    {
        // Exchange reads and clears the target in one step; if learning was cancelled meanwhile it
        // is -1 and the capture is simply dropped.
        const int target = learnTarget.exchange (-1);
        capturedController.exchange (-1);

        if (isValidIndex (target))
        {
            {
                const std::lock_guard<std::mutex> lock (writerLock);
                // In the example, 19044 >> 8 gives controller 74 and 19044 & 0x7F gives 100, so
                // the learned parameter also jumps to 100 / 127 on this tick.
                assignMappingLocked (captured >> 8, target);
            }
            pendingValue[(size_t)target].exchange ((float)(captured & 0x7F) / 127.0f);
            valuePending[(size_t)target].exchange (true);
        }
    }

    const auto now = clock();

    for (int i = 0; i < numParameters; ++i)
    {
        const auto slot = (size_t)i;

        // A new value opens a gesture only if none is open and refreshes its timestamp; once more
        // than 250 ms pass without one, the gesture ends, so one knob sweep makes one gesture. The
        // unsigned subtraction stays right when the millisecond counter wraps.
        if (valuePending[slot].exchange (false))
        {
            if (!gestureOpen[slot])
            {
                parameters[slot]->beginChangeGesture();
                gestureOpen[slot] = true;
            }

            parameters[slot]->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, pendingValue[slot].load()));
            lastChangeMs[slot] = now;
        }
        else if (gestureOpen[slot] && (juce::uint32) (now - lastChangeMs[slot]) > gestureTimeoutMs)
        {
            parameters[slot]->endChangeGesture();
            gestureOpen[slot] = false;
        }
    }
}

bool MidiLearnManager::isLearnableController (int controller) noexcept
{
    // Controllers 120 to 127 are the standard channel mode messages and 64 to 67 the pedal
    // controllers, so neither can be learned.
    return controller >= 0 && controller <= 119 && (controller < 64 || controller > 67);
}

int MidiLearnManager::getParameterIndex (const juce::String& paramId) const
{
    const auto it = parameterIndexById.find (paramId);
    return it != parameterIndexById.end() ? it->second : -1;
}

int MidiLearnManager::getMappedController (int parameterIndex) const noexcept
{
    return isValidIndex (parameterIndex) ? paramToCc[(size_t)parameterIndex].load() : -1;
}

int MidiLearnManager::getLearnTarget() const noexcept
{
    return learnTarget.load();
}

juce::String MidiLearnManager::getLearnTargetId() const
{
    const int target = learnTarget.load();
    return isValidIndex (target) ? parameters[(size_t)target]->paramID : juce::String();
}

juce::RangedAudioParameter* MidiLearnManager::getParameter (int index) const noexcept
{
    return isValidIndex (index) ? parameters[(size_t)index] : nullptr;
}

void MidiLearnManager::startLearning (int parameterIndex) noexcept
{
    if (!isValidIndex (parameterIndex))
        return;

    // clear the capture first so a stale controller cannot complete the new learn
    capturedController.exchange (-1);
    learnTarget.exchange (parameterIndex);
}

void MidiLearnManager::cancelLearning() noexcept
{
    learnTarget.exchange (-1);
    capturedController.exchange (-1);
}

void MidiLearnManager::clearMapping (int parameterIndex) noexcept
{
    if (!isValidIndex (parameterIndex))
        return;

    const std::lock_guard<std::mutex> lock (writerLock);
    // The controller's slot is cleared only when the parameter had one, leaving every other
    // mapping as it was.
    const int old = paramToCc[(size_t)parameterIndex].exchange (-1);

    if (old >= 0)
        ccToParam[(size_t)old].exchange (-1);
}

void MidiLearnManager::clearAllMappings() noexcept
{
    const std::lock_guard<std::mutex> lock (writerLock);
    clearAllMappingsLocked();
}

void MidiLearnManager::clearAllMappingsLocked() noexcept
{
    for (auto& entry : ccToParam)
        entry.exchange (-1);
    for (auto& entry : paramToCc)
        entry.exchange (-1);
}

void MidiLearnManager::assignMapping (int controller, int parameterIndex) noexcept
{
    const std::lock_guard<std::mutex> lock (writerLock);
    assignMappingLocked (controller, parameterIndex);
}

void MidiLearnManager::assignMappingLocked (int controller, int parameterIndex) noexcept
{
    if (controller < 0 || controller >= numControllers || !isValidIndex (parameterIndex))
        return;

    // Both old links go before the new pair is written, so a controller drives one parameter and a
    // parameter answers one controller; e.g. assigning controller 1, previously on parameter 3, to
    // parameter 5 clears parameter 5's old controller and paramToCc[3].
    const int old = paramToCc[(size_t)parameterIndex].exchange (-1);

    if (old >= 0)
        ccToParam[(size_t)old].exchange (-1);

    const int previous = ccToParam[(size_t)controller].load();

    if (previous >= 0)
        paramToCc[(size_t)previous].exchange (-1);

    ccToParam[(size_t)controller].exchange (parameterIndex);
    paramToCc[(size_t)parameterIndex].exchange (controller);
}

juce::String MidiLearnManager::getMappingsAsText() const
{
    // one consistent map, not one caught half way through a restore
    const std::lock_guard<std::mutex> lock (writerLock);
    juce::String text;

    // Entries come out in controller order, e.g. "1=cutoff;74=resonance;".
    for (int c = 0; c < numControllers; ++c)
    {
        const int index = ccToParam[(size_t)c].load();

        if (isValidIndex (index))
            text << c << "=" << parameters[(size_t)index]->paramID << ";";
    }

    return text;
}

void MidiLearnManager::restoreMappingsFromText (const juce::String& text)
{
    // A damaged state can carry broken UTF-8, on which the framework's string code reads past
    // its buffers; such text is repaired first (ids and numbers are ASCII, so nothing valid is lost).
    // The raw byte count, because getNumBytesAsUTF8 decodes and stops early on the same bytes.
    const char* raw = text.toRawUTF8();
    const auto cleanText = Utf8Repair::textFromUtf8 (raw, (int)std::strlen (raw));

    juce::StringArray tokens;
    tokens.addTokens (cleanText, ";", "");

    // the whole rebuild is one change: a learn finishing meanwhile comes before or after it
    const std::lock_guard<std::mutex> lock (writerLock);
    // Old mappings go before any token is read, so an empty or wholly invalid text leaves no
    // mappings at all.
    clearAllMappingsLocked();

    for (const auto& rawToken : tokens)
    {
        const auto token = rawToken.trim();

        if (token.isEmpty())
            continue;

        const int eq = token.indexOfChar ('=');

        // Rejects a token with no '=' (index -1) or with nothing before it.
        if (eq <= 0)
            continue;

        const int controller = readControllerNumber (token.substring (0, eq));
        const auto id = token.substring (eq + 1).trim();

        // Bad controllers and unknown ids are skipped silently; a later token for the same
        // controller or parameter replaces an earlier one, because assignMappingLocked breaks old
        // links.
        if (controller < 0 || controller > 127 || !isLearnableController (controller) || id.isEmpty())
            continue;

        const int index = getParameterIndex (id);

        if (index < 0)
            continue;

        assignMappingLocked (controller, index);
    }
}
