#pragma once

#include "cash_register_settings_parts.h"

#include "features/general_settings/application/cash_register_draft.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QtQml/qqmlregistration.h>

#include <optional>
#include <type_traits>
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
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    Q_PROPERTY(general_settings::CashPaymentMethodsForm *methods READ methods CONSTANT)
    Q_PROPERTY(general_settings::CashDiscountsForm *discounts READ discounts CONSTANT)
    Q_PROPERTY(general_settings::CashDrawerForm *drawer READ drawer CONSTANT)

public:
    explicit CashRegisterSettingsPageModel(QObject *parent = nullptr);

    bool canManage() const;
    bool canManageDiscounts() const;
    bool loading() const;
    QString errorText() const;
    bool saving() const { return m_saving; }
    CashPaymentMethodsForm *methods() { return &m_methods; }
    CashDiscountsForm *discounts() { return &m_discounts; }
    CashDrawerForm *drawer() { return &m_drawer; }

    Q_INVOKABLE void saveSettings() { saveNow(); }
    QCoro::Task<void> saveNow();

    const std::optional<CashRegisterDraft> &draft() const { return m_draft; }
    // The working copy, or the defaults while none is taken.
    payment::CashRegisterSettings settings() const;
    // Applies an edit of the working copy and shows its refusal, if it gives one.
    template <typename Change>
    void edit(Change &&change);
    // On the page's messenger.
    void show(const QString &message) const;

signals:
    void changed();
    void draftChanged();
    void seeded();
    void busyChanged();

protected:
    void scopeAttached() override;

private:
    // The page's parts read its providers.
    friend class CashDrawerForm;

    void storedChanged();

    std::optional<CashRegisterDraft> m_draft;
    bool m_saving = false;
    std::vector<state::Subscription> m_subscriptions;
    CashPaymentMethodsForm m_methods{*this};
    CashDiscountsForm m_discounts{*this};
    CashDrawerForm m_drawer{*this};
};

template <typename Change>
void CashRegisterSettingsPageModel::edit(Change &&change)
{
    if (!m_draft)
        return;
    if constexpr (std::is_same_v<decltype(change(*m_draft)), QString>) {
        if (const QString refusal = change(*m_draft); !refusal.isEmpty())
            show(refusal);
    } else {
        change(*m_draft);
    }
    emit draftChanged();
}

} // namespace general_settings
