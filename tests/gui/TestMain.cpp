#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    // The tests run on this thread, which is the message thread: components are created, clicked and
    // painted here, and a test pumps the loop (runDispatchLoopUntil) where a host would.
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
