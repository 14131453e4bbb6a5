// The alert click through Qt Multimedia, in a plug-in of its own: the program starts without
// the audio libraries and loads them at the first alert.
#include "app/sound/click_wave.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include <memory>

namespace {

class ClickPlayer {
public:
    bool play()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        if (!m_sink || device.id() != m_device) {
            QAudioFormat format;
            format.setSampleRate(device.preferredFormat().sampleRate() > 0 ? device.preferredFormat().sampleRate() : 48000);
            format.setChannelCount(1);
            format.setSampleFormat(QAudioFormat::Int16);
            if (!device.isFormatSupported(format))
                format = device.preferredFormat();
            m_sink.reset();
            m_buffer.close();
            m_buffer.setData(sound::clickWave(format));
            m_sink = std::make_unique<QAudioSink>(device, format);
            m_device = device.id();
        }
        m_sink->stop();
        m_buffer.close();
        m_buffer.open(QIODevice::ReadOnly);
        m_sink->start(&m_buffer);
        return m_sink->error() == QAudio::NoError;
    }

private:
    QByteArray m_device;
    QBuffer m_buffer;
    std::unique_ptr<QAudioSink> m_sink;
};

} // namespace

// False when the click could not be played (no audio output).
extern "C" Q_DECL_EXPORT bool orvanel_play_click()
{
    static ClickPlayer player;
    return player.play();
}
