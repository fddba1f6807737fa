#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace tessmark::safexml
{

/** Our documents (state, preset, settings) are a few hundred bytes and one or two elements. */
constexpr size_t kMaxDocumentBytes = 1 << 20;

/** JUCE's parser recurses once per nesting level, so a document nested tens of thousands of levels deep
    overflows the stack of the host's thread. Every element costs one '<', so bounding the elements
    bounds the depth without having to mirror the parser's quoting rules. */
constexpr int kMaxElements = 256;

/** Parses UTF-8 text with JUCE's parser after refusing what could hurt it: more than kMaxDocumentBytes,
    invalid UTF-8, a DTD (entity expansion recurses and may read files), more than kMaxElements
    elements. Null for anything refused or unparsable. */
std::unique_ptr<juce::XmlElement> parseUtf8(const char* text, size_t numBytes);
std::unique_ptr<juce::XmlElement> parse(const juce::String& text);

/** Reads at most kMaxDocumentBytes from the file and parses them as above; null when the file is
    missing, larger or refused. */
std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file);

/** Reads a blob written by juce::AudioProcessor::copyXmlToBinary (magic, length, text, zero byte),
    trusting neither the length nor the text. */
std::unique_ptr<juce::XmlElement> parseBinary(const void* data, int sizeInBytes);

/** The leading decimal integer of a text like atoi, but saturating at the int range instead of
    overflowing; 0 when there is none. */
int readInt(const juce::String& text) noexcept;

/** An attribute as an int (readInt), or the fallback when it is missing. */
int getIntAttribute(const juce::XmlElement& element, juce::StringRef name, int fallback) noexcept;

} // namespace tessmark::safexml
