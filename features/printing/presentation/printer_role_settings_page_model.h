#pragma once

#include "printer_discovery.h"
#include "printer_page_model.h"
#include "printer_role_form.h"

#include <QtQml/qqmlregistration.h>

namespace printing {

// The form of one role's printer, in parts (the connection, the buzzer, the discovery) over
// the values they share. Every action validates the form, runs through the printer settings
// controller with its own busy flag, and shows its result.
class PrinterRoleSettingsPageModel : public PrinterPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(printing::PrinterConnectionForm *connection READ connection CONSTANT)
    Q_PROPERTY(printing::PrinterBuzzerForm *buzzer READ buzzer CONSTANT)
    Q_PROPERTY(printing::PrinterDiscovery *discovery READ discovery CONSTANT)
    Q_PROPERTY(QString currentConfigurationText READ currentConfigurationText NOTIFY changed)
    Q_PROPERTY(bool canDisable READ canDisable NOTIFY changed)
    Q_PROPERTY(printing::PrinterRoleBusy *busy READ busy CONSTANT)

public:
    explicit PrinterRoleSettingsPageModel(QObject *parent = nullptr);

    QString role() const { return m_role.storageValue(); }
    void setRole(const QString &role);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool loading() const { return settingsLoading(); }
    QString errorText() const;
    PrinterConnectionForm *connection() { return &m_connection; }
    PrinterBuzzerForm *buzzer() { return &m_buzzer; }
    PrinterDiscovery *discovery() { return &m_discovery; }
    PrinterRoleBusy *busy() { return &m_busy; }
    // Empty when the stored role has no connection details.
    QString currentConfigurationText() const;
    bool canDisable() const;

    Q_INVOKABLE void save();
    Q_INVOKABLE void testConnection();
    Q_INVOKABLE void printTest();
    Q_INVOKABLE void testBuzzer();
    Q_INVOKABLE void disable();

    // The form as a configuration: trimmed texts, port 9100 when not a whole number.
    PrinterConfig draftConfig() const;

protected:
    void providersChanged() override;

private:
    PrinterConfig storedConfig() const;
    // Shows the failed validation's message; false then.
    bool validated(const QString &missingIp, const QString &invalidPort, const QString &ip,
                   std::optional<int> port) const;

    PrinterRole m_role = PrinterRole::caisse;
    QString m_title;
    PrinterRoleFields m_fields;
    PrinterRoleBusy m_busy;
    PrinterConnectionForm m_connection;
    PrinterBuzzerForm m_buzzer;
    PrinterDiscovery m_discovery;
};

} // namespace printing
