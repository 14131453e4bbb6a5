#pragma once

#include <QAudioFormat>
#include <QByteArray>

namespace sound {

// The alert's click: a short tone that fades out, as PCM in the given format (any channel
// count; 8, 16 and 32-bit integers or floats). Empty for a format without samples.
QByteArray clickWave(const QAudioFormat &format);

} // namespace sound
