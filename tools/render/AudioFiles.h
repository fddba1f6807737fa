#pragma once

#include "CommandLine.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace tessmark::render
{

struct AudioInput
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

/** WAV, AIFF, FLAC or Ogg Vorbis, mono or stereo; throws runtimeError for anything else. */
AudioInput readAudioFile(const juce::File& file);

/** Throws usageError unless the extension names a format we write and the format holds the sample
    format. */
void checkOutputFormat(const juce::File& target, SampleFormat format);

/** A file that appears only when complete: everything goes to a hidden sibling in the destination
    folder, which commit() renames over the target. Opening it early finds an unwritable folder before
    a long render; destroying it uncommitted removes the sibling. */
class PendingFile
{
public:
    explicit PendingFile(const juce::File& target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const juce::File& getTarget() const noexcept { return target; }
    const juce::File& getTemporary() const noexcept { return temporary; }
    void commit();

private:
    juce::File target, temporary;
    bool committed = false;
};

/** Writes stereo audio into the pending file's temporary file; throws runtimeError. */
void writeAudio(PendingFile& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                SampleFormat format);

/** Writes text or bytes into the pending file's temporary file; throws runtimeError. */
void writeBytes(PendingFile& file, const void* data, size_t size);

} // namespace tessmark::render
