#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's seven colours; every editor drawing takes its colours from here.
namespace Palette
{
inline const juce::Colour accent { 0xFFF2B705 };
inline const juce::Colour background { 0xFF0B0B0F };
inline const juce::Colour textSoft { 0xFFD9D9D9 };
inline const juce::Colour text { 0xFFEAEAEA };
inline const juce::Colour textDim { 0xFFB8B8B8 };
inline const juce::Colour panel { 0xFF111111 };
inline const juce::Colour highlight { 0xFFFFE600 };
} // namespace Palette

// The platform's default sans-serif at the given height and style (plain or bold);
// the extra kerning is always set, also when it is 0.
juce::Font makeFont (float height, int styleFlags, float extraKerning);

// Horizontal glow line from x1 to x2 whose 1.5 px core starts at y, fading to nothing at both ends.
void drawGlowLine (juce::Graphics& g, float x1, float x2, float y);

// Translucent rounded section panel with a light edge and a top sheen.
void drawPanelBox (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);
