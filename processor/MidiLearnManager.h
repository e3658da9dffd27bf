#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <map>
#include <mutex>

// Binds MIDI controller numbers to host parameters.
//
// The audio thread only loads and stores the tables (handleIncomingMidi); every
// write from another thread is a sequentially consistent exchange, made under
// a writers' mutex that the audio thread never takes: on Linux the framework's
// timer thread can finish a learn while a state restore rebuilds the map, and
// the two tables must change together to stay each other's inverse. The 16 ms
// timer on the message thread finishes a learn and turns received controller
// values into host-visible parameter changes, one gesture per burst of movement.
class MidiLearnManager : public juce::Timer
{
public:
    static constexpr int maxParameters = 128;
    static constexpr int numControllers = 128;
    static constexpr int timerIntervalMs = 16;
    static constexpr juce::uint32 gestureTimeoutMs = 250;

    using Clock = juce::uint32 (*)();

    // Held by a state restore for its whole length. The timer makes no parameter change meanwhile and
    // leaves what is pending to a later tick, so its writes never meet the restore's on the parameters
    // or in the host's wrapper around them.
    class RestoreScope
    {
    public:
        explicit RestoreScope (MidiLearnManager& manager)
            : lock (manager.restoreLock)
        {
        }

    private:
        std::lock_guard<std::mutex> lock;
    };

    explicit MidiLearnManager (juce::AudioProcessorValueTreeState& state);
    ~MidiLearnManager() override;

    // Audio thread: records controller values and captures a controller while armed.
    void handleIncomingMidi (const juce::MidiBuffer& midi) noexcept;

    void timerCallback() override;

    static bool isLearnableController (int controller) noexcept;

    int getParameterIndex (const juce::String& paramId) const;
    int getMappedController (int parameterIndex) const noexcept;
    int getLearnTarget() const noexcept;
    juce::String getLearnTargetId() const;

    int getNumParameters() const noexcept { return numParameters; }
    juce::RangedAudioParameter* getParameter (int index) const noexcept;

    void startLearning (int parameterIndex) noexcept;
    void cancelLearning() noexcept;
    void clearMapping (int parameterIndex) noexcept;
    void clearAllMappings() noexcept;
    void assignMapping (int controller, int parameterIndex) noexcept;

    juce::String getMappingsAsText() const;
    void restoreMappingsFromText (const juce::String& text);

    // Lets tests drive the gesture timing without waiting on the wall clock.
    void setClockForTesting (Clock newClock) noexcept { clock = newClock; }

private:
    bool isValidIndex (int index) const noexcept { return index >= 0 && index < numParameters; }

    // The table changes themselves; callers hold writerLock.
    void clearAllMappingsLocked() noexcept;
    void assignMappingLocked (int controller, int parameterIndex) noexcept;

    juce::AudioProcessorValueTreeState& valueTreeState;
    int numParameters = 0;
    std::array<juce::RangedAudioParameter*, maxParameters> parameters {};
    std::map<juce::String, int> parameterIndexById;
    std::array<std::atomic<int>, numControllers> ccToParam {};
    std::array<std::atomic<int>, maxParameters> paramToCc {};
    std::array<std::atomic<float>, maxParameters> pendingValue {};
    std::array<std::atomic<bool>, maxParameters> valuePending {};
    std::atomic<int> learnTarget { -1 };
    std::atomic<int> capturedController { -1 };
    std::array<bool, maxParameters> gestureOpen {};
    std::array<juce::uint32, maxParameters> lastChangeMs {};
    mutable std::mutex writerLock;
    // Taken before writerLock wherever both are held.
    std::mutex restoreLock;

    Clock clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnManager)
};
