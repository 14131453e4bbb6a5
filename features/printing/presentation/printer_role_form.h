#pragma once

#include "features/printing/domain/printer_settings.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace printing {

// The values of one role's printer form, which its parts edit: loaded once from the stored
// configuration, then the user's until the page closes.
struct PrinterRoleFields {
    bool loaded = false;
    QString name;
    QString ip;
    QString portText = QStringLiteral("9100");
    PrinterConnectionType connectionType = PrinterConnectionType::lan;
    PrinterPaperWidth paperWidth = PrinterPaperWidth::mm80;
    PrinterBuzzerSettings buzzer{};
    std::optional<QString> detectedModel;
    std::optional<QString> detectedSerial;
    std::optional<QString> detectedVersion;
    std::optional<QString> hostDeviceId;
    std::optional<QString> hostDeviceName;
    std::optional<QString> serviceInfo;

    // Once: later configurations leave the user's values alone.
    void loadOnce(const PrinterConfig &config);
    bool embedded() const { return connectionType == PrinterConnectionType::embedded; }
    std::optional<int> parsedPort() const;
    // Trimmed texts, port 9100 when not a whole number; enabled.
    PrinterConfig draft() const;
};

// How the printer is reached and its paper.
class PrinterConnectionForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read it from PrinterRoleSettingsPageModel.connection")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString ip READ ip WRITE setIp NOTIFY changed)
    Q_PROPERTY(QString portText READ portText WRITE setPortText NOTIFY changed)
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY changed)
    // 0: 58 mm, 1: 80 mm.
    Q_PROPERTY(int paperWidthIndex READ paperWidthIndex WRITE setPaperWidthIndex NOTIFY changed)

public:
    // `edited` tells the page (and through it every part) that a value changed.
    PrinterConnectionForm(PrinterRoleFields &fields, std::function<void()> edited, QObject *parent);

    QString name() const { return m_fields.name; }
    void setName(const QString &name);
    QString ip() const { return m_fields.ip; }
    void setIp(const QString &ip);
    QString portText() const { return m_fields.portText; }
    void setPortText(const QString &portText);
    bool embedded() const { return m_fields.embedded(); }
    void setEmbedded(bool embedded);
    int paperWidthIndex() const { return m_fields.paperWidth == PrinterPaperWidth::mm58 ? 0 : 1; }
    void setPaperWidthIndex(int index);

signals:
    void changed();

private:
    PrinterRoleFields &m_fields;
    std::function<void()> m_edited;
};

// The buzzer wired to the printer's drawer port.
class PrinterBuzzerForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read it from PrinterRoleSettingsPageModel.buzzer")
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(int repeatCount READ repeatCount WRITE setRepeatCount NOTIFY changed)
    Q_PROPERTY(int pinIndex READ pinIndex WRITE setPinIndex NOTIFY changed)
    Q_PROPERTY(int pulseDurationMs READ pulseDurationMs NOTIFY changed)
    Q_PROPERTY(int pauseBetweenPulsesMs READ pauseBetweenPulsesMs NOTIFY changed)
    Q_PROPERTY(QStringList repeatLabels READ repeatLabels CONSTANT)
    Q_PROPERTY(QStringList pinLabels READ pinLabels CONSTANT)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)

public:
    PrinterBuzzerForm(PrinterRoleFields &fields, std::function<void()> edited, QObject *parent);

    bool enabled() const { return m_fields.buzzer.enabled; }
    void setEnabled(bool enabled);
    int repeatCount() const { return m_fields.buzzer.repeatCount; }
    void setRepeatCount(int count);
    int pinIndex() const { return int(PrinterBuzzerPinMode::Value(m_fields.buzzer.pinMode)); }
    void setPinIndex(int index);
    int pulseDurationMs() const { return m_fields.buzzer.pulseDurationMs; }
    int pauseBetweenPulsesMs() const { return m_fields.buzzer.pauseBetweenPulsesMs; }
    // A slider's value: the nearest whole millisecond.
    Q_INVOKABLE void setPulseDuration(double milliseconds);
    Q_INVOKABLE void setPauseBetweenPulses(double milliseconds);
    QStringList repeatLabels() const;
    QStringList pinLabels() const;
    QString summary() const;

signals:
    void changed();

private:
    void edit(PrinterBuzzerSettings buzzer);

    PrinterRoleFields &m_fields;
    std::function<void()> m_edited;
};

// Which of the page's actions are running: each button shows its own wait.
class PrinterRoleBusy : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the printer role page")
    Q_PROPERTY(bool saving MEMBER saving NOTIFY changed)
    Q_PROPERTY(bool testing MEMBER testing NOTIFY changed)
    Q_PROPERTY(bool printingTest MEMBER printingTest NOTIFY changed)
    Q_PROPERTY(bool disabling MEMBER disabling NOTIFY changed)
    Q_PROPERTY(bool testingBuzzer MEMBER testingBuzzer NOTIFY changed)

public:
    using QObject::QObject;

    bool saving = false;
    bool testing = false;
    bool printingTest = false;
    bool disabling = false;
    bool testingBuzzer = false;

signals:
    void changed();
};

} // namespace printing
