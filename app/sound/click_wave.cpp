/*
 * Computes the click as raw PCM: one decaying sine value per frame, written to each channel in the
 * sample type of the format. A format without usable sizes gives an empty array.
 */
#include "app/sound/click_wave.h"

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace sound {
namespace {

constexpr double clickSeconds = 0.012;
constexpr double toneHz = 1800.0;
constexpr double decaySeconds = 0.0025;
constexpr double loudness = 0.6;
constexpr double rampSeconds = 0.0005; // no pop at either end

template <typename T>
void put(char *at, T value)
{
    // A byte copy, so the target needs no alignment for T.
    std::memcpy(at, &value, sizeof value);
}

void writeSample(char *at, QAudioFormat::SampleFormat kind, double value)
{
    switch (kind) {
    // Unsigned samples centre on 128: with values within ±0.6 the result stays between 52 and 204.
    case QAudioFormat::UInt8: put(at, static_cast<std::uint8_t>(std::lround(128.0 + value * 127.0))); break;
    case QAudioFormat::Int16: put(at, static_cast<std::int16_t>(std::lround(value * 32767.0))); break;
    case QAudioFormat::Int32:
        put(at, static_cast<std::int32_t>(std::llround(value * double(std::numeric_limits<std::int32_t>::max()))));
        break;
    case QAudioFormat::Float: put(at, static_cast<float>(value)); break;
    default: break;
    }
}

} // namespace

QByteArray clickWave(const QAudioFormat &format)
{
    const int bytes = format.bytesPerSample();
    const int channels = format.channelCount();
    const int rate = format.sampleRate();
    if (bytes <= 0 || channels <= 0 || rate <= 0 || format.sampleFormat() == QAudioFormat::Unknown)
        return {};
    // At 48000 Hz this gives 0.012 * 48000 = 576 frames.
    const int frames = int(std::lround(clickSeconds * rate));
    QByteArray pcm(frames * channels * bytes, Qt::Uninitialized);
    char *at = pcm.data();
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double left = double(frames - 1 - i) / rate;
        // Rises from 0 over the first 0.5 ms and falls back to 0 on the last frame. At 48000 Hz
        // that is 24 frames, so frame 12 has a ramp of 0.5.
        const double ramp = std::min({1.0, t / rampSeconds, left / rampSeconds});
        const double value = loudness * ramp * std::exp(-t / decaySeconds) * std::sin(2.0 * M_PI * toneHz * t);
        for (int c = 0; c < channels; ++c, at += bytes)
            writeSample(at, format.sampleFormat(), value);
    }
    return pcm;
}

} // namespace sound
