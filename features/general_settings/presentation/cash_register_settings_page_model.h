#pragma once

#include "features/general_settings/application/cash_register_draft.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace general_settings {

// The cash-register settings page: a working copy taken from the first stored settings,
// changed by every control, written whole by "Enregistrer". Later stored settings do not
// reach the open page.
class CashRegisterSettingsPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool canManageDiscounts READ canManageDiscounts NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // {key, label, enabled, isSystem, subtitle}
    Q_PROPERTY(QVariantList paymentMethods READ paymentMethods NOTIFY draftChanged)
    Q_PROPERTY(bool discountsEnabled READ discountsEnabled NOTIFY draftChanged)
    Q_PROPERTY(bool discountAmountEnabled READ discountAmountEnabled NOTIFY draftChanged)
    Q_PROPERTY(bool discountPercentEnabled READ discountPercentEnabled NOTIFY draftChanged)
    Q_PROPERTY(double maxDiscountPercent READ maxDiscountPercent NOTIFY draftChanged)
    Q_PROPERTY(bool cashDrawerEnabled READ cashDrawerEnabled NOTIFY draftChanged)
    // The drawer fields as seeded from the stored settings.
    Q_PROPERTY(QString seededDrawerIp READ seededDrawerIp NOTIFY seeded)
    Q_PROPERTY(QString seededDrawerPort READ seededDrawerPort NOTIFY seeded)
    Q_PROPERTY(QString seededKickHex READ seededKickHex NOTIFY seeded)
    Q_PROPERTY(QString drawerIpHint READ drawerIpHint NOTIFY changed)
    Q_PROPERTY(QString drawerPortHint READ drawerPortHint NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    Q_PROPERTY(bool testing READ testing NOTIFY busyChanged)

public:
    using ScopedViewModel::ScopedViewModel;

    bool canManage() const;
    bool canManageDiscounts() const;
    bool loading() const;
    QString errorText() const;
    QVariantList paymentMethods() const;
    bool discountsEnabled() const { return shown().discountsEnabled; }
    bool discountAmountEnabled() const { return shown().discountAmountEnabled; }
    bool discountPercentEnabled() const { return shown().discountPercentEnabled; }
    double maxDiscountPercent() const { return shown().maxDiscountPercent; }
    bool cashDrawerEnabled() const { return shown().cashDrawerEnabled; }
    QString seededDrawerIp() const { return m_draft ? m_draft->settings().cashDrawerIp : QString(); }
    QString seededDrawerPort() const;
    QString seededKickHex() const { return m_draft ? m_draft->settings().cashDrawerKickHex : QString(); }
    QString drawerIpHint() const;
    QString drawerPortHint() const;
    bool saving() const { return m_saving; }
    bool testing() const { return m_testing; }

    Q_INVOKABLE void togglePaymentMethod(const QString &key, bool enabled);
    Q_INVOKABLE void addCustomMethod(const QString &label);
    Q_INVOKABLE void removeCustomMethod(const QString &key);
    Q_INVOKABLE void toggleDiscountsEnabled(bool enabled);
    Q_INVOKABLE void toggleDiscountAmount(bool enabled);
    Q_INVOKABLE void toggleDiscountPercent(bool enabled);
    Q_INVOKABLE void setMaxDiscountPercent(double percent);
    Q_INVOKABLE void setCashDrawerEnabled(bool enabled);
    Q_INVOKABLE void setCashDrawerIp(const QString &text);
    Q_INVOKABLE void setCashDrawerPort(const QString &text);
    Q_INVOKABLE void setCashDrawerKickHex(const QString &text);
    Q_INVOKABLE void testDrawer();
    Q_INVOKABLE void saveSettings();

    const std::optional<CashRegisterDraft> &draft() const { return m_draft; }
    QCoro::Task<void> saveNow();
    QCoro::Task<void> testNow();

signals:
    void changed();
    void draftChanged();
    void seeded();
    void busyChanged();

protected:
    void scopeAttached() override;

private:
    void storedChanged();
    payment::CashRegisterSettings shown() const;
    // Applies an edit and shows its refusal, if it gives one.
    template <typename Change>
    void edit(Change &&change);
    void show(const QString &message) const;

    std::optional<CashRegisterDraft> m_draft;
    bool m_saving = false;
    bool m_testing = false;
    std::vector<state::Subscription> m_subscriptions;
};

} // namespace general_settings
