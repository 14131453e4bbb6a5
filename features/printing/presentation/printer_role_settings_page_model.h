#pragma once

#include "printer_page_model.h"

#include "features/printing/application/discovered_printer_device.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace printing {

// The form of one role's printer: loaded once from the stored configuration, then the
// user's until the page closes. Every action validates the form, runs through the
// printer settings controller with its own busy flag, and shows its result.
class PrinterRoleSettingsPageModel : public PrinterPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString ip READ ip WRITE setIp NOTIFY changed)
    Q_PROPERTY(QString portText READ portText WRITE setPortText NOTIFY changed)
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY changed)
    // 0: 58 mm, 1: 80 mm.
    Q_PROPERTY(int paperWidthIndex READ paperWidthIndex WRITE setPaperWidthIndex NOTIFY changed)
    Q_PROPERTY(bool buzzerEnabled READ buzzerEnabled WRITE setBuzzerEnabled NOTIFY changed)
    Q_PROPERTY(int buzzerRepeatCount READ buzzerRepeatCount WRITE setBuzzerRepeatCount NOTIFY changed)
    Q_PROPERTY(int buzzerPinIndex READ buzzerPinIndex WRITE setBuzzerPinIndex NOTIFY changed)
    Q_PROPERTY(int pulseDurationMs READ pulseDurationMs NOTIFY changed)
    Q_PROPERTY(int pauseBetweenPulsesMs READ pauseBetweenPulsesMs NOTIFY changed)
    Q_PROPERTY(QStringList repeatLabels READ repeatLabels CONSTANT)
    Q_PROPERTY(QStringList pinLabels READ pinLabels CONSTANT)

    Q_PROPERTY(QString buzzerSummary READ buzzerSummary NOTIFY changed)
    Q_PROPERTY(QString embeddedDetectionSubtitle READ embeddedDetectionSubtitle NOTIFY changed)
    Q_PROPERTY(QString embeddedDescription READ embeddedDescription NOTIFY changed)
    Q_PROPERTY(QString currentConfigurationText READ currentConfigurationText NOTIFY changed)
    Q_PROPERTY(bool canDisable READ canDisable NOTIFY changed)

    Q_PROPERTY(bool saving MEMBER m_saving NOTIFY changed)
    Q_PROPERTY(bool testing MEMBER m_testing NOTIFY changed)
    Q_PROPERTY(bool printingTest MEMBER m_printingTest NOTIFY changed)
    Q_PROPERTY(bool disabling MEMBER m_disabling NOTIFY changed)
    Q_PROPERTY(bool testingBuzzer MEMBER m_testingBuzzer NOTIFY changed)
    Q_PROPERTY(bool scanning MEMBER m_scanning NOTIFY changed)
    Q_PROPERTY(bool detecting MEMBER m_detecting NOTIFY changed)

    // {title, subtitle} of each printer of the last scan, while the sheet is open.
    Q_PROPERTY(QVariantList discoveredPrinters READ discoveredPrinters NOTIFY changed)

public:
    using PrinterPageModel::PrinterPageModel;

    QString role() const { return m_role.storageValue(); }
    void setRole(const QString &role);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool loading() const;
    QString errorText() const;

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString ip() const { return m_ip; }
    void setIp(const QString &ip);
    QString portText() const { return m_portText; }
    void setPortText(const QString &portText);
    bool embedded() const { return m_connectionType == PrinterConnectionType::embedded; }
    void setEmbedded(bool embedded);
    int paperWidthIndex() const { return m_paperWidth == PrinterPaperWidth::mm58 ? 0 : 1; }
    void setPaperWidthIndex(int index);
    bool buzzerEnabled() const { return m_buzzer.enabled; }
    void setBuzzerEnabled(bool enabled);
    int buzzerRepeatCount() const { return m_buzzer.repeatCount; }
    void setBuzzerRepeatCount(int count);
    int buzzerPinIndex() const { return int(PrinterBuzzerPinMode::Value(m_buzzer.pinMode)); }
    void setBuzzerPinIndex(int index);
    int pulseDurationMs() const { return m_buzzer.pulseDurationMs; }
    int pauseBetweenPulsesMs() const { return m_buzzer.pauseBetweenPulsesMs; }
    // A slider's value: the nearest whole millisecond.
    Q_INVOKABLE void setPulseDuration(double milliseconds);
    Q_INVOKABLE void setPauseBetweenPulses(double milliseconds);
    QStringList repeatLabels() const;
    QStringList pinLabels() const;

    QString buzzerSummary() const;
    QString embeddedDetectionSubtitle() const;
    QString embeddedDescription() const;
    // Empty when the stored role has no connection details.
    QString currentConfigurationText() const;
    bool canDisable() const;
    QVariantList discoveredPrinters() const;

    Q_INVOKABLE void save();
    Q_INVOKABLE void testConnection();
    Q_INVOKABLE void printTest();
    Q_INVOKABLE void testBuzzer();
    Q_INVOKABLE void disable();
    Q_INVOKABLE void scanLan();
    // The sheet's answer: a printer of the scan, or none (-1).
    Q_INVOKABLE void chooseDiscoveredPrinter(int index);
    Q_INVOKABLE void detectEmbedded();

    // The form as a configuration: trimmed texts, port 9100 when not a whole number.
    PrinterConfig draftConfig() const;

signals:
    // The scan found printers: the page opens the sheet.
    void discoveredPrintersReady();

protected:
    void providersChanged() override;

private:
    PrinterConfig storedConfig() const;
    void loadInitialValues();
    std::optional<int> parsedPort() const;
    // Shows the failed validation's message; false then.
    bool validated(const QString &missingIp, const QString &invalidPort, const QString &ip,
                   std::optional<int> port) const;
    QCoro::Task<void> runScan();
    QCoro::Task<void> runDetection();

    PrinterRole m_role = PrinterRole::caisse;
    QString m_title;
    QString m_name;
    QString m_ip;
    QString m_portText = QStringLiteral("9100");
    PrinterConnectionType m_connectionType = PrinterConnectionType::lan;
    PrinterPaperWidth m_paperWidth = PrinterPaperWidth::mm80;
    PrinterBuzzerSettings m_buzzer{};
    std::optional<QString> m_detectedModel;
    std::optional<QString> m_detectedSerial;
    std::optional<QString> m_detectedVersion;
    std::optional<QString> m_hostDeviceId;
    std::optional<QString> m_hostDeviceName;
    std::optional<QString> m_serviceInfo;
    bool m_loaded = false;
    bool m_saving = false;
    bool m_testing = false;
    bool m_printingTest = false;
    bool m_disabling = false;
    bool m_testingBuzzer = false;
    bool m_scanning = false;
    bool m_detecting = false;
    QList<DiscoveredPrinterDevice> m_discovered;
};

} // namespace printing
