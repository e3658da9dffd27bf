#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The framework's VST3 hosting wraps the component's state (our plug-in blob,
// followed by the client's private data) as base64 text inside an XML chunk.
// These helpers reach the plug-in blob inside such a chunk and swap it.
namespace PluginStateChunk
{
inline juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostChunk)
{
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostChunk.getData(), (int)hostChunk.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

// The plug-in's own XML, read from the start of the component state.
inline std::unique_ptr<juce::XmlElement> pluginXmlOf (const juce::MemoryBlock& hostChunk)
{
    const auto component = componentStateOf (hostChunk);
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int)component.getSize());
}

// Size of the plug-in blob at the start of a component state: header, text, zero byte.
inline size_t pluginBlobSize (const juce::MemoryBlock& component)
{
    if (component.getSize() < 8)
        return 0;
    const auto* bytes = static_cast<const juce::uint8*> (component.getData());
    const auto length
        = (size_t)bytes[4] | ((size_t)bytes[5] << 8) | ((size_t)bytes[6] << 16) | ((size_t)bytes[7] << 24);
    return juce::jmin (component.getSize(), 8 + length + 1);
}

// The host chunk with the plug-in blob replaced and the client's own data kept.
inline juce::MemoryBlock withPluginBlob (const juce::MemoryBlock& hostChunk, const juce::MemoryBlock& pluginBlob)
{
    const auto component = componentStateOf (hostChunk);
    const auto keep = pluginBlobSize (component);

    juce::MemoryBlock replaced (pluginBlob);
    replaced.append (static_cast<const char*> (component.getData()) + keep, component.getSize() - keep);

    auto xml = juce::AudioProcessor::getXmlFromBinary (hostChunk.getData(), (int)hostChunk.getSize());
    jassert (xml != nullptr);
    auto* child = xml->getChildByName ("IComponent");
    child->deleteAllTextElements();
    child->addTextElement (replaced.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

inline juce::MemoryBlock withPluginXml (const juce::MemoryBlock& hostChunk, const juce::XmlElement& pluginXml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (pluginXml, blob);
    return withPluginBlob (hostChunk, blob);
}
} // namespace PluginStateChunk
