/*
 * Holds the editable values of one printer role and the setters through which the connection and
 * buzzer parts change them. Each part writes into the PrinterRoleFields it was given by reference,
 * then calls its edited callback, so parts built on the same fields see each other's values at
 * once. Stored values come in through loadOnce, texts stay as typed while the user edits, and
 * draft turns the whole into a trimmed, enabled configuration.
 */
#include "printer_role_form.h"

#include "printer_page_text.h"

#include <cmath>

namespace printing {

void PrinterRoleFields::loadOnce(const PrinterConfig &config)
{
    // Without this test a later configuration would overwrite what the user has typed since the
    // first one.
    if (loaded)
        return;
    loaded = true;
    name = config.name;
    ip = config.ip;
    portText = QString::number(config.port);
    connectionType = config.connectionType;
    paperWidth = config.paperWidth;
    buzzer = config.buzzer;
    detectedModel = config.detectedModel;
    detectedSerial = config.detectedSerial;
    detectedVersion = config.detectedVersion;
    hostDeviceId = config.hostDeviceId;
    hostDeviceName = config.hostDeviceName;
}

std::optional<int> PrinterRoleFields::parsedPort() const
{
    // Only whole numbers pass: " 9100 " gives 9100, while "91a" or an empty text gives nullopt.
    // The range is not tested here, so "70000" gives 70000.
    bool ok = false;
    const int port = portText.trimmed().toInt(&ok);
    return ok ? std::optional<int>(port) : std::nullopt;
}

PrinterConfig PrinterRoleFields::draft() const
{
    PrinterConfig draft;
    draft.name = name.trimmed();
    draft.ip = ip.trimmed();
    draft.port = parsedPort().value_or(9100);
    draft.connectionType = connectionType;
    draft.paperWidth = paperWidth;
    draft.buzzer = buzzer;
    draft.detectedModel = detectedModel;
    draft.detectedSerial = detectedSerial;
    draft.detectedVersion = detectedVersion;
    draft.hostDeviceId = hostDeviceId;
    draft.hostDeviceName = hostDeviceName;
    draft.enabled = true;
    return draft;
}

// The form keeps a reference, so the fields must outlive it. The callback is called without a test
// and must not be empty.
PrinterConnectionForm::PrinterConnectionForm(PrinterRoleFields &fields, std::function<void()> edited, QObject *parent)
    : QObject(parent), m_fields(fields), m_edited(std::move(edited))
{
}

void PrinterConnectionForm::setName(const QString &name)
{
    m_fields.name = name;
    m_edited();
}

void PrinterConnectionForm::setIp(const QString &ip)
{
    m_fields.ip = ip;
    m_edited();
}

void PrinterConnectionForm::setPortText(const QString &portText)
{
    m_fields.portText = portText;
    m_edited();
}

void PrinterConnectionForm::setEmbedded(bool embedded)
{
    // The address and port texts are left as they are, so switching back to lan shows them again.
    m_fields.connectionType = embedded ? PrinterConnectionType::embedded : PrinterConnectionType::lan;
    m_edited();
}

void PrinterConnectionForm::setPaperWidthIndex(int index)
{
    m_fields.paperWidth = index == 0 ? PrinterPaperWidth::mm58 : PrinterPaperWidth::mm80;
    m_edited();
}

PrinterBuzzerForm::PrinterBuzzerForm(PrinterRoleFields &fields, std::function<void()> edited, QObject *parent)
    : QObject(parent), m_fields(fields), m_edited(std::move(edited))
{
}

void PrinterBuzzerForm::edit(PrinterBuzzerSettings buzzer)
{
    m_fields.buzzer = buzzer;
    m_edited();
}

void PrinterBuzzerForm::setEnabled(bool enabled)
{
    edit(m_fields.buzzer.copyWith({.enabled = enabled}));
}

void PrinterBuzzerForm::setRepeatCount(int count)
{
    edit(m_fields.buzzer.copyWith({.repeatCount = count}));
}

void PrinterBuzzerForm::setPinIndex(int index)
{
    // An index such as -1 is ignored here, before it can read outside the values array.
    if (index < 0 || index >= int(PrinterBuzzerPinMode::values.size()))
        return;
    edit(m_fields.buzzer.copyWith({.pinMode = PrinterBuzzerPinMode(PrinterBuzzerPinMode::values[index])}));
}

void PrinterBuzzerForm::setPulseDuration(double milliseconds)
{
    // llround takes halves away from zero: 149.5 becomes 150.
    edit(m_fields.buzzer.copyWith({.pulseDurationMs = qint64(std::llround(milliseconds))}));
}

void PrinterBuzzerForm::setPauseBetweenPulses(double milliseconds)
{
    edit(m_fields.buzzer.copyWith({.pauseBetweenPulsesMs = qint64(std::llround(milliseconds))}));
}

QStringList PrinterBuzzerForm::repeatLabels() const
{
    QStringList labels;
    // Counts start at 1, so a label's position is its count minus one: position 0 stands for 1.
    for (int count = 1; count <= 5; ++count)
        labels.append(QString::number(count) + QStringLiteral(" impulsion(s)"));
    return labels;
}

QStringList PrinterBuzzerForm::pinLabels() const
{
    QStringList labels;
    // Labels keep the order of the values array, so a label's position is the index setPinIndex
    // takes.
    for (const auto mode : PrinterBuzzerPinMode::values)
        labels.append(PrinterBuzzerPinMode(mode).label());
    return labels;
}

QString PrinterBuzzerForm::summary() const
{
    return buzzerSummary(m_fields.buzzer);
}

} // namespace printing
