#include "core/SafeXml.h"

#include <cstring>
#include <limits>
#include <string>

namespace tessmark::safexml
{
namespace
{
/** The magic number juce::AudioProcessor::copyXmlToBinary writes (it keeps its own copy private). */
constexpr juce::uint32 kBinaryXmlMagic = 0x21324356;

bool hasTooManyElements(const std::string& text)
{
    // An element can only start at a '<' that is not followed by '/', '!' or '?' (close tags, comments,
    // CDATA, processing instructions). Counting those overestimates the elements, never underestimates.
    int elements = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '<' && text[i + 1] != '/' && text[i + 1] != '!' && text[i + 1] != '?')
            if (++elements > kMaxElements)
                return true;
    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseUtf8(const char* text, size_t numBytes)
{
    if (text == nullptr || numBytes > kMaxDocumentBytes)
        return {};

    // The parser stops at the first zero, and copying into a string ends the data with one, so nothing
    // below can read past the caller's bytes however the UTF-8 is broken.
    std::string copy(text, strnlen(text, numBytes));

    if (copy.size() >= 3 && juce::CharPointer_UTF8::isByteOrderMark(copy.data()))
        copy.erase(0, 3);
    if (copy.empty() || !juce::CharPointer_UTF8::isValidString(copy.data(), static_cast<int>(copy.size())))
        return {};
    if (copy.find("<!DOCTYPE") != std::string::npos || hasTooManyElements(copy))
        return {};

    // JUCE's parser accepts a start tag cut off between two attributes (a truncated state or file) as
    // a whole element, which would restore half a state with defaults for the rest.
    const auto last = copy.find_last_not_of(" \t\r\n");
    if (last == std::string::npos || copy[last] != '>')
        return {};

    return juce::parseXML(juce::String::fromUTF8(copy.data(), static_cast<int>(copy.size())));
}

std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return parseUtf8(utf8, text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > static_cast<juce::int64>(kMaxDocumentBytes))
        return {};

    juce::FileInputStream in(file);
    if (!in.openedOk())
        return {};

    // The file may grow between the size check and the read: read one byte more than allowed so that
    // parseUtf8 refuses it rather than parsing a cut-off document.
    juce::MemoryBlock data;
    in.readIntoMemoryBlock(data, static_cast<ssize_t>(kMaxDocumentBytes + 1));
    return parseUtf8(static_cast<const char*>(data.getData()), data.getSize());
}

std::unique_ptr<juce::XmlElement> parseBinary(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != kBinaryXmlMagic)
        return {};

    const auto declaredLength = juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    const auto available = static_cast<juce::uint32>(sizeInBytes - 8);
    // JUCE's reader takes a length with the top bit set as negative and returns nothing.
    if (declaredLength == 0 || declaredLength > static_cast<juce::uint32>(std::numeric_limits<int>::max()))
        return {};

    const auto length = std::min(declaredLength, available);
    return parseUtf8(static_cast<const char*>(data) + 8, length);
}

int readInt(const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;

    // Accumulate toward the sign's side so that INT_MIN itself is reachable.
    constexpr auto kMax = static_cast<long long>(std::numeric_limits<int>::max());
    long long magnitude = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = std::min(magnitude * 10 + (c - '0'), kMax + 1);

    if (negative)
        return static_cast<int>(-magnitude);
    return static_cast<int>(std::min(magnitude, kMax));
}

int getIntAttribute(const juce::XmlElement& element, juce::StringRef name, int fallback) noexcept
{
    return element.hasAttribute(name) ? readInt(element.getStringAttribute(name)) : fallback;
}

} // namespace tessmark::safexml
