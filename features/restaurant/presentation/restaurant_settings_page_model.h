#pragma once

#include "restaurant_profile_form.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace restaurant {

// The restaurant settings form: filled once from the first profile shown, edited in place,
// saved whole on "Enregistrer". Later profiles do not reset what is typed.
class RestaurantSettingsPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool formReady READ formReady NOTIFY formChanged)
    // {key, card, label, helper, keyboard} in screen order.
    Q_PROPERTY(QVariantList fields READ fields CONSTANT)
    Q_PROPERTY(QVariantList businessTypes READ businessTypes CONSTANT)
    Q_PROPERTY(QString businessType READ businessType WRITE setBusinessType NOTIFY formChanged)
    // {code, label, checked}
    Q_PROPERTY(QVariantList salesModes READ salesModes NOTIFY formChanged)
    // {day, title, subtitle} in day order.
    Q_PROPERTY(QVariantList openingHours READ openingHours NOTIFY formChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    using ScopedViewModel::ScopedViewModel;

    bool canManage() const;
    bool loading() const;
    // "Erreur de chargement du restaurant : " and the error, empty without one.
    QString errorText() const;
    bool formReady() const { return m_form.has_value(); }
    static QVariantList fields();
    static QVariantList businessTypes();
    QString businessType() const;
    void setBusinessType(const QString &code);
    QVariantList salesModes() const;
    QVariantList openingHours() const;
    bool saving() const { return m_saving; }

    Q_INVOKABLE QString text(const QString &key) const;
    Q_INVOKABLE void setText(const QString &key, const QString &text);
    Q_INVOKABLE void setSalesMode(const QString &code, bool enabled);
    // The day as the opening-hours dialog takes it.
    Q_INVOKABLE QVariantMap day(int day) const;
    // The dialog's result replaces that day; nothing is saved yet.
    Q_INVOKABLE void setDay(const QVariantMap &day);
    Q_INVOKABLE void save();

    const std::optional<RestaurantProfileForm> &form() const { return m_form; }
    // One save, its message shown; nothing while another runs.
    QCoro::Task<void> saveForm();

signals:
    void changed();
    void formChanged();
    void savingChanged();

protected:
    void scopeAttached() override;

private:
    void profileChanged();
    void setSaving(bool saving);

    std::optional<RestaurantProfileForm> m_form;
    bool m_saving = false;
    std::vector<state::Subscription> m_subscriptions;
};

} // namespace restaurant
