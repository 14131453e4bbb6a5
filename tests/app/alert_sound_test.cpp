/*
 * Checks the alert click at two levels: the samples that sound::clickWave generates, and whether
 * PluginAlertFeedback reports having played. The wave test builds several output formats, decodes
 * the returned bytes back to numbers near -1 to 1, and judges length, loudness and edges on those.
 * The plug-in test compares the result with what Qt says about the machine's default output.
 */
#include "app/sound/click_wave.h"
#include "app/sound/plugin_alert_feedback.h"
#include "support/build_paths.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

double sampleAt(const QByteArray &pcm, const QAudioFormat &format, int frame, int channel)
{
    // Samples are interleaved by frame: in stereo Float, frame 2 of channel 1 starts at byte (2 *
    // 2 + 1) * 4 = 20.
    const char *at = pcm.constData() + (frame * format.channelCount() + channel) * format.bytesPerSample();
    switch (format.sampleFormat()) {
    // Unsigned samples rest at 128, so 128 reads as 0 and 255 as 1.
    case QAudioFormat::UInt8: return (static_cast<std::uint8_t>(*at) - 128.0) / 127.0;
    // Copied out rather than cast, since a byte pointer promises no alignment for wider types.
    case QAudioFormat::Int16: { std::int16_t v; std::memcpy(&v, at, sizeof v); return v / 32767.0; }
    case QAudioFormat::Int32: { std::int32_t v; std::memcpy(&v, at, sizeof v); return v / 2147483647.0; }
    case QAudioFormat::Float: { float v; std::memcpy(&v, at, sizeof v); return v; }
    default: return 0;
    }
}

QAudioFormat format(QAudioFormat::SampleFormat kind, int rate, int channels)
{
    QAudioFormat f;
    f.setSampleFormat(kind);
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    return f;
}

// Whatever the output asks for, the click is a short audible tone that starts and ends silent
// (no pop), the same on every channel.
TEST(AlertClick, IsAShortAudibleToneInTheOutputsOwnFormat)
{
    for (const QAudioFormat &f : {format(QAudioFormat::Int16, 48000, 1), format(QAudioFormat::Float, 44100, 2),
                                  format(QAudioFormat::Int32, 96000, 1), format(QAudioFormat::UInt8, 8000, 1)}) {
        SCOPED_TRACE(f.sampleRate());
        const QByteArray pcm = sound::clickWave(f);
        const int frames = int(pcm.size() / (f.bytesPerSample() * f.channelCount()));
        // The division above rounds down, so this fails when the data ends in a partial frame.
        ASSERT_EQ(pcm.size(), frames * f.bytesPerSample() * f.channelCount());
        // At 8000 Hz, 0.012 s is 96 frames.
        EXPECT_NEAR(double(frames) / f.sampleRate(), 0.012, 0.001);
        double peak = 0;
        for (int i = 0; i < frames; ++i) {
            peak = std::max(peak, std::abs(sampleAt(pcm, f, i, 0)));
            for (int c = 1; c < f.channelCount(); ++c)
                ASSERT_EQ(sampleAt(pcm, f, i, c), sampleAt(pcm, f, i, 0));
        }
        EXPECT_GT(peak, 0.3);
        EXPECT_LT(peak, 1.0);
        // One UInt8 step is 1/127, about 0.008, so the coarsest format may sit two steps off rest.
        EXPECT_LT(std::abs(sampleAt(pcm, f, 0, 0)), 0.02);
        EXPECT_LT(std::abs(sampleAt(pcm, f, frames - 1, 0)), 0.02);
    }
    EXPECT_TRUE(sound::clickWave(QAudioFormat()).isEmpty());
}

// The real plug-in plays exactly when the machine has an audio output; without the plug-in the
// alert stays silent.
TEST(AlertClick, ThePluginPlaysWhereThereIsAnOutput)
{
    app::PluginAlertFeedback missing(QStringLiteral("/nonexistent/orvanel_sound.so"));
    EXPECT_FALSE(missing.played());
    EXPECT_FALSE(missing.played());

    app::PluginAlertFeedback feedback(testsupport::buildPath("ORVANEL_SOUND_PLUGIN"));
    // Asked of the machine, so the test also holds where there is no audio device.
    const bool hasOutput = !QMediaDevices::defaultAudioOutput().isNull();
    EXPECT_EQ(feedback.played(), hasOutput);
    EXPECT_EQ(feedback.played(), hasOutput) << "a second alert clicks again";
}

} // namespace
