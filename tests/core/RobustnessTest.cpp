// Hostile state blobs, preset and settings texts: no crash, no hang, nothing changed that should not be.
#include "ProcessorFixture.h"
#include "StateTestSupport.h"
#include "core/AtomicFile.h"
#include "core/SafeXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace tessmark;
using namespace tessmark::test;

namespace
{
/** A processor with values and a name that a restore would visibly change. */
std::unique_ptr<KelvaneAudioProcessor> makeTarget()
{
    auto processor = makePreparedProcessor();
    // Normalised values in parameter index order, as setValues takes them. A restore from another
    // state that sets any parameter moves it off these values.
    setValues(*processor, {0.0f, 0.02f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.9f, 1.0f, 0.0f, 0.0f});
    processor->presetName = "Before";
    processor->currentWidth = 650;
    return processor;
}

// A refused state must leave all three untouched: every normalised parameter value, the preset
// name and the width set by makeTarget.
void expectUnchanged(const KelvaneAudioProcessor& processor, const std::array<float, kNumParameters>& before)
{
    EXPECT_EQ(parameterValues(processor), before);
    EXPECT_EQ(processor.presetName, "Before");
    EXPECT_EQ(processor.currentWidth, 650);
}

// Used where the input is random and the outcome unknown. Whatever was accepted, every parameter
// must stay finite within 0 to 1, and the algorithm must not exceed kMaxAlgorithm. The ASSERT
// stops at the first bad parameter, and callers wrap this in ASSERT_NO_FATAL_FAILURE so the test
// ends there.
void expectSane(const KelvaneAudioProcessor& processor)
{
    for (int i = 0; i < kNumParameters; ++i)
    {
        const float v = processor.getParameter(i).getValue();
        ASSERT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f) << kParameterSpecs[i].name << " " << v;
    }
    ASSERT_LE(processor.getCurrentAlgorithm(), kMaxAlgorithm);
}

// Builds a state blob by hand: two ints, written little-endian by MemoryOutputStream, then the
// payload. The declared length is independent of the payload size, so tests can make the two
// disagree.
juce::MemoryBlock rawBlob(juce::uint32 magic, juce::uint32 length, const std::string& payload)
{
    juce::MemoryOutputStream out;
    out.writeInt(static_cast<int>(magic));
    out.writeInt(static_cast<int>(length));
    // Raw bytes only, so a '\0' that a caller appends to the payload becomes part of the blob.
    out.write(payload.data(), payload.size());
    return out.getMemoryBlock();
}

// The word the processor expects at the front of a state. Writing it here lets blobs get past the
// header check into the parsing.
constexpr juce::uint32 kMagic = 0x21324356;

// Example: nested(2) gives <Kelvane_Preset Mix="0.1"><a><a></a></a></Kelvane_Preset>. Each level
// adds 7 characters, so 100000 levels make about 700 kB of text.
std::string nested(int levels)
{
    std::string text = "<Kelvane_Preset Mix=\"0.1\">";
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text + "</Kelvane_Preset>";
}
} // namespace

TEST(Robustness, EveryTruncationOfAStateIsRefused)
{
    auto source = makePreparedProcessor();
    setValues(*source, kDistinctValues);
    source->presetName = "Full";
    juce::MemoryBlock blob;
    source->getStateInformation(blob);

    auto target = makeTarget();
    const auto before = parameterValues(*target);
    const auto* bytes = static_cast<const char*>(blob.getData());
    const int size = static_cast<int>(blob.getSize());

    // Every prefix from empty up to two bytes short of the whole blob. The one-byte-short case is
    // checked separately below because it must succeed.
    for (int length = 0; length < size - 1; ++length)
    {
        SCOPED_TRACE(length);
        // A copy of exactly that length, so that a read past it is caught by the sanitizer.
        std::vector<char> cut(bytes, bytes + length);
        target->setStateInformation(cut.data(), length);
        ASSERT_NO_FATAL_FAILURE(expectUnchanged(*target, before));
    }

    // Without only the final zero byte the whole text is still there.
    std::vector<char> almost(bytes, bytes + size - 1);
    target->setStateInformation(almost.data(), size - 1);
    // Both the parameters and the preset name must come across from the source, which shows the
    // blob was read in full.
    EXPECT_EQ(parameterValues(*target), kDistinctValues);
    EXPECT_EQ(target->presetName, "Full");
}

TEST(Robustness, RandomBytesNeverHurt)
{
    auto target = makeTarget();
    // A fixed seed, so a failing round can be replayed from its number.
    juce::Random random(20240611);
    const std::string valid = "<Kelvane_Preset Mix=\"0.3\" Type=\"4\" presetName=\"r\"/>";

    for (int round = 0; round < 3000; ++round)
    {
        // Payload length is 0 to 399, so empty payloads occur too, and each byte is 0 to 255.
        std::string payload(static_cast<size_t>(random.nextInt(400)), '\0');
        for (auto& c : payload)
            c = static_cast<char>(random.nextInt(256));

        juce::MemoryBlock blob;
        // Four kinds of blob in turn, from pure noise to near-valid markup, so that reading fails
        // at different stages.
        switch (round % 4)
        {
        case 0: // anything at all
            blob.append(payload.data(), payload.size());
            break;
        case 1: // the right magic, an arbitrary length
            // nextInt() can be negative, and the cast to uint32 turns that into a huge declared
            // length the payload never matches.
            blob = rawBlob(kMagic, static_cast<juce::uint32>(random.nextInt()), payload);
            break;
        case 2: // a valid document with random bytes written over some of it
        {
            auto text = valid;
            // n starts at 0 to 3 and counts down to 0 inclusive, so one to four positions are
            // overwritten, possibly the same one twice.
            for (int n = random.nextInt(4); n >= 0; --n)
                text[static_cast<size_t>(random.nextInt(static_cast<int>(text.size())))] =
                    static_cast<char>(random.nextInt(256));
            // The declared length leaves out the appended terminator, which is still in the blob.
            blob = rawBlob(kMagic, static_cast<juce::uint32>(text.size()), text + '\0');
            break;
        }
        default: // random markup characters
        {
            const char alphabet[] = "<>/=\"'!?-[]&#;x Kelvane_Preset Mix 0.5";
            for (auto& c : payload)
                c = alphabet[random.nextInt(static_cast<int>(sizeof(alphabet) - 1))];
            blob = rawBlob(kMagic, static_cast<juce::uint32>(payload.size()), payload + '\0');
            break;
        }
        }
        // Exactly the blob's bytes, so a read past them is caught by the sanitizer.
        std::vector<char> exact(static_cast<const char*>(blob.getData()),
                                static_cast<const char*>(blob.getData()) + blob.getSize());
        target->setStateInformation(exact.data(), static_cast<int>(exact.size()));
        // Only sanity is checked, because a damaged document may still be partly read. The message
        // names the round to replay with the fixed seed.
        ASSERT_NO_FATAL_FAILURE(expectSane(*target)) << "round " << round;
    }
}

TEST(Robustness, MalformedBlobsAndDocumentsChangeNothing)
{
    // If accepted, this state would change the mix, the preset name and the width, so
    // expectUnchanged sees even a partial read.
    const std::string state = "<Kelvane_Preset Mix=\"0.1\" presetName=\"x\" newCurrentWidth=\"900\"/>";
    // 0x80000000 and 0xffffffff read as signed ints are negative lengths. A length of 5 cuts the
    // text before any complete tag. The doctype row declares an entity that refers to itself, and
    // it too must leave the target unchanged.
    const juce::MemoryBlock blobs[] = {
        rawBlob(kMagic + 1, static_cast<juce::uint32>(state.size()), state + '\0'), // wrong magic
        rawBlob(kMagic, 0, state + '\0'),                                           // zero length
        rawBlob(kMagic, 0x80000000u, state + '\0'),                                 // negative length
        rawBlob(kMagic, 0xffffffffu, ""),
        rawBlob(kMagic, 5, state + '\0'), // length cuts the text
        stateBlob("<Other/>"),
        stateBlob("<kelvane_preset Mix=\"0.1\"/>"), // tags are case-sensitive
        rawBlob(kMagic, 10, "not xml at all\0"),
        rawBlob(kMagic, 200, "<!DOCTYPE d [<!ENTITY a \"&a;&a;\">]><Kelvane_Preset presetName=\"&a;\"/>"),
        rawBlob(kMagic, 2000000, nested(100000)), // deeper than the parser's stack could take
        rawBlob(kMagic, 3000000,
                "<Kelvane_Preset Mix=\"0.1\" presetName=\"" + std::string(2000000, 'x') + "\"/>"), // huge
    };

    for (size_t i = 0; i < std::size(blobs); ++i)
    {
        SCOPED_TRACE(i);
        // A fresh target for each blob, so one blob that slipped through cannot hide another's
        // effect.
        auto target = makeTarget();
        const auto before = parameterValues(*target);
        target->setStateInformation(blobs[i].getData(), static_cast<int>(blobs[i].getSize()));
        ASSERT_NO_FATAL_FAILURE(expectUnchanged(*target, before));
    }

    auto target = makeTarget();
    // A null pointer with a positive size, and a negative size with real data, must both be
    // ignored.
    target->setStateInformation(nullptr, 100);
    target->setStateInformation(state.data(), -1);
    // The parameters are compared with their own current values here, so this line checks the
    // preset name and the width.
    expectUnchanged(*target, parameterValues(*target));
}

TEST(Robustness, UnexpectedButHarmlessMarkupIsReadForWhatItHolds)
{
    // Extra elements, text, CDATA, a prolog, a comment, a repeated attribute and odd character
    // references are tolerated. The root's first Mix of 0.1 must win over the child <Mix>, the
    // CDATA and Mix="0.8".
    const char* documents[] = {
        "<Kelvane_Preset Mix=\"0.1\"><Foo bar=\"1\"/><Mix>0.9</Mix>text<![CDATA[<Mix/>]]></Kelvane_Preset>",
        "<?xml version=\"1.0\"?><!-- a comment <Foo> --><Kelvane_Preset Mix=\"0.1\" Mix=\"0.8\"/>",
        "<Kelvane_Preset Mix=\"0.1\" presetName=\"&#99999999999;&#x7fffffff;&#x80000000;&unknown;&amp;\"/>",
    };
    for (const auto* text : documents)
    {
        SCOPED_TRACE(text);
        auto target = makeTarget();
        const std::string document(text);
        const auto blob = rawBlob(kMagic, static_cast<juce::uint32>(document.size()), document + '\0');
        target->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        EXPECT_FLOAT_EQ(target->getParameter(kMix).getValue(), 0.1f);
        expectSane(*target);
    }
}

TEST(Robustness, ParserLimits)
{
    // The depth limit lies between 201 and 301 levels, counting the root element.
    EXPECT_NE(safexml::parse(juce::String(nested(200).c_str())), nullptr);
    EXPECT_EQ(safexml::parse(juce::String(nested(300).c_str())), nullptr);

    std::string wide = "<Kelvane_Preset>";
    // Two hundred sibling elements one level down still parse, although 300 levels of nesting do
    // not.
    for (int i = 0; i < 200; ++i)
        wide += "<a x=\"1\"/>";
    EXPECT_NE(safexml::parse(juce::String((wide + "</Kelvane_Preset>").c_str())), nullptr);

    // The markup around the x run, <a b=""/>, is 9 bytes, so this text is exactly
    // kMaxDocumentBytes long and must parse. The next text has one more x and must fail.
    const std::string justUnder = "<a b=\"" + std::string(safexml::kMaxDocumentBytes - 9, 'x') + "\"/>";
    EXPECT_EQ(justUnder.size(), safexml::kMaxDocumentBytes);
    EXPECT_NE(safexml::parseUtf8(justUnder.data(), justUnder.size()), nullptr);
    const std::string justOver = "<a b=\"" + std::string(safexml::kMaxDocumentBytes - 8, 'x') + "\"/>";
    EXPECT_EQ(safexml::parseUtf8(justOver.data(), justOver.size()), nullptr);

    // A UTF-8 byte-order mark in front must be skipped, not treated as content before the root.
    const std::string withBom = "\xef\xbb\xbf<a/>";
    EXPECT_NE(safexml::parseUtf8(withBom.data(), withBom.size()), nullptr);
}

TEST(Robustness, IntegersSaturateInsteadOfOverflowing)
{
    // Leading spaces are skipped, then an optional sign and digits are read up to the first other
    // character, and the result is clamped to int range. "1e9" gives 1 because no exponent is
    // read, and a lone sign or no digits gives 0.
    const std::pair<const char*, int> cases[] = {
        {"0", 0},
        {"42", 42},
        {"  -7x", -7},
        {"+3", 3},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999999999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999999", -2147483647 - 1},
        {"0.5", 0},
        {"1e9", 1},
        {"abc", 0},
        {"", 0},
        {"-", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(safexml::readInt(text), expected) << text;
}

TEST(Robustness, AtomicWritesReplaceWholeFilesOrNothing)
{
    ScratchFolder folder;
    const auto target = folder / "file.aup";
    ASSERT_TRUE(target.replaceWithText("old"));

    const std::string text = "new contents";
    EXPECT_TRUE(writeFileAtomically(target, text.data(), text.size()));
    EXPECT_EQ(target.loadFileAsString(), "new contents");
    // Exactly one file in the folder after the write, the target itself.
    EXPECT_EQ(folder.get().findChildFiles(juce::File::findFiles, false).size(), 1) << "no temporary left";

    // A missing parent folder makes the write fail, and the folder is not created along the way.
    EXPECT_FALSE(writeFileAtomically(folder / "no such folder/file.aup", text.data(), text.size()));
    EXPECT_FALSE((folder / "no such folder").exists());

    ASSERT_TRUE((folder / "dir.aup").createDirectory());
    // A directory in the target's place makes the write fail, and it leaves the directory and no
    // stray file.
    EXPECT_FALSE(writeFileAtomically(folder / "dir.aup", text.data(), text.size()));
    EXPECT_TRUE((folder / "dir.aup").isDirectory());
    EXPECT_EQ(folder.get().findChildFiles(juce::File::findFiles, false).size(), 1);
    // The content of the earlier successful write survives both failed writes.
    EXPECT_EQ(target.loadFileAsString(), "new contents");
}
