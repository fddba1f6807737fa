/*
 * Reads input audio into a float buffer and writes renders through PendingFile, which stages every
 * byte in a hidden sibling of the target and renames it into place on commit(). checkOutputFormat
 * and writeAudio both pick the format from the target's extension, so a format that cannot be
 * written, or cannot hold the chosen sample format, fails as a usage error before any rendering
 * starts. writeAudio and writeBytes each start from an empty temporary. A PendingFile destroyed
 * without commit() deletes its temporary, so an exception before commit() leaves the target
 * untouched.
 */
#include "AudioFiles.h"

#include <cstdio>

namespace tessmark::render
{
namespace
{
/** An hour of stereo at 192 kHz; more is a mistake, not a job. */
constexpr juce::int64 kMaxInputSamples = juce::int64{192000} * 3600;

// Compares the lower-cased extension, so ".WAV" and ".wav" match; returns null for anything else,
// which checkOutputFormat reports and writeAudio asserts it never sees.
std::unique_ptr<juce::AudioFormat> formatFor(const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return std::make_unique<juce::WavAudioFormat>();
    if (extension == ".aif" || extension == ".aiff")
        return std::make_unique<juce::AiffAudioFormat>();
    if (extension == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();
    if (extension == ".ogg")
        return std::make_unique<juce::OggVorbisAudioFormat>();
    return nullptr;
}

int bitsFor(SampleFormat format)
{
    switch (format)
    {
    case SampleFormat::int16:
        return 16;
    case SampleFormat::int24:
        return 24;
    case SampleFormat::float32:
        return 32;
    }
    // Reached only for a value outside the three enumerators; it falls back to the 24-bit default
    // of Options.
    return 24;
}
} // namespace

AudioInput readAudioFile(const juce::File& file)
{
    const auto path = file.getFullPathName();
    // The checks run in this order so the message names the most specific cause: missing or a
    // folder, then unreadable, then not decodable, then channel count, length and rate.
    if (!file.existsAsFile())
        throw runtimeError("cannot read " + path + ": " +
                           (file.isDirectory() ? "it is a folder" : "no such file"));
    if (!file.hasReadAccess())
        throw runtimeError("cannot read " + path + ": permission denied");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        throw runtimeError(path + " is not a WAV, AIFF, FLAC or Ogg Vorbis file JUCE can read");
    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw runtimeError(path + " has " + juce::String(reader->numChannels) +
                           " channels; only mono and stereo are rendered");
    // The upper bound also keeps the length within int for the cast below, since kMaxInputSamples
    // is 691,200,000.
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > kMaxInputSamples)
        throw runtimeError(path + (reader->lengthInSamples <= 0 ? " holds no audio" : " is too long"));
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0)
        throw runtimeError(path + " has an unsupported sample rate of " + juce::String(reader->sampleRate) +
                           " Hz");

    AudioInput input;
    input.sampleRate = reader->sampleRate;
    const auto length = static_cast<int>(reader->lengthInSamples);
    input.audio.setSize(static_cast<int>(reader->numChannels), length);
    // The buffer has exactly the reader's channel count, so each reader channel lands in its own
    // buffer channel.
    if (!reader->read(&input.audio, 0, length, 0, true, true))
        throw runtimeError("cannot read the audio of " + path);
    return input;
}

void checkOutputFormat(const juce::File& target, SampleFormat format)
{
    const auto audioFormat = formatFor(target);
    if (audioFormat == nullptr)
        throw usageError("cannot tell the format of " + target.getFileName() +
                         ": use the extension .wav, .aiff, .flac or .ogg");
    if (dynamic_cast<juce::OggVorbisAudioFormat*>(audioFormat.get()) != nullptr)
        return; // Vorbis has no sample format; --bits does not apply
    // Example: --bits 16 with a .flac target asks whether FLAC lists 16 among its bit depths;
    // float32 is checked as 32, and the message spells it out as 32-bit float.
    if (!audioFormat->getPossibleBitDepths().contains(bitsFor(format)))
        throw usageError(audioFormat->getFormatName() + " cannot hold " +
                         (format == SampleFormat::float32 ? juce::String("32-bit float")
                                                          : juce::String(bitsFor(format)) + "-bit") +
                         " samples (" + target.getFileName() + ")");
}

PendingFile::PendingFile(const juce::File& targetFile) : target(targetFile)
{
    const auto folder = target.getParentDirectory();
    if (target.isDirectory())
        throw runtimeError("cannot write " + target.getFullPathName() + ": it is a folder");
    if (!folder.isDirectory())
        throw runtimeError("cannot write " + target.getFullPathName() + ": the folder " +
                           folder.getFullPathName() + " does not exist");

    // Hidden and with an extension of its own, so a left-over is never taken for a render.
    temporary = target.getSiblingFile("." + target.getFileName() + ".tmp-" + juce::Uuid().toString());
    // Creating the empty temporary here, not at write time, proves the folder is writable before a
    // render starts; the Uuid suffix keeps two runs aimed at the same target from sharing one.
    if (!temporary.create().wasOk())
        throw runtimeError("cannot write into the folder " + folder.getFullPathName() +
                           " (permission denied?)");
}

PendingFile::~PendingFile()
{
    // Once committed, the temporary's name no longer exists; until then the file there is a
    // leftover to remove.
    if (!committed)
        temporary.deleteFile();
}

void PendingFile::commit()
{
    // rename(2) replaces the target in one step; File::moveFileTo deletes it first.
    if (std::rename(temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        throw runtimeError("cannot write " + target.getFullPathName());
    // Set only after rename succeeds, so a failed commit still lets the destructor remove the
    // temporary.
    committed = true;
}

void writeAudio(PendingFile& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                SampleFormat format)
{
    const auto audioFormat = formatFor(file.getTarget());
    jassert(audioFormat != nullptr); // checked by checkOutputFormat
    // FileOutputStream appends to an existing file, so the placeholder made by the constructor, or
    // an earlier write, is removed first to start at byte zero.
    file.getTemporary().deleteFile();
    auto stream = file.getTemporary().createOutputStream();
    if (stream == nullptr)
        throw runtimeError("cannot write " + file.getTarget().getFullPathName());

    const bool vorbis = dynamic_cast<juce::OggVorbisAudioFormat*>(audioFormat.get()) != nullptr;
    // For Vorbis the depth is fixed at 32 whatever --bits says, in line with checkOutputFormat
    // letting any choice through.
    const int bits = vorbis ? 32 : bitsFor(format);
    // The highest quality Vorbis offers; a render is a reference, not a preview.
    const int quality = vorbis ? audioFormat->getQualityOptions().size() - 1 : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer(audioFormat->createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(audio.getNumChannels()), bits, {}, quality));
    // If no writer is made, stream still owns the output and deletes it as this throws.
    if (writer == nullptr)
        throw runtimeError("cannot write " + file.getTarget().getFullPathName() + " as " +
                           audioFormat->getFormatName());
    stream.release(); // the writer owns it now

    const bool ok = writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    writer.reset(); // finishes the header
    // A zero-byte temporary after a reported success is treated as a failed write as well.
    if (!ok || file.getTemporary().getSize() == 0)
        throw runtimeError("cannot write " + file.getTarget().getFullPathName() + " (disk full?)");
}

void writeBytes(PendingFile& file, const void* data, size_t size)
{
    // Deleted for the same append reason as in writeAudio, so the stream starts empty.
    file.getTemporary().deleteFile();
    juce::FileOutputStream out(file.getTemporary());
    bool ok = out.openedOk() && out.write(data, size);
    out.flush();
    // flush() pushes buffered bytes out before the status is read, so an error that only shows on
    // flush still fails here.
    ok = ok && out.getStatus().wasOk();
    if (!ok)
        throw runtimeError("cannot write " + file.getTarget().getFullPathName());
}

} // namespace tessmark::render
