/*
 * Backs the QML restaurant settings page with an editable copy of the stored profile. Attaching
 * the scope subscribes to the management right and the profile stream; the first profile to arrive
 * fills m_form, and from then on the getters and setters work on that copy. Until it is filled,
 * the setters do nothing and the getters return empty or unchecked values. Saving converts the
 * form to a whole profile, awaits the repository and shows one message for success or failure.
 */
#include "restaurant_settings_page_model.h"

#include "opening_hours_dialog_model.h"

#include "core/widgets/kit/page_kit.h"
#include "features/auth/application/auth_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "features/restaurant/data/restaurant_profile_repository.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/state/provider_container.h"

#include <QPointer>

#include <exception>

namespace restaurant {

namespace {

QVariantList pairsToVariant(const QList<QPair<QString, QString>> &pairs)
{
    QVariantList rows;
    for (const auto &[code, label] : pairs)
        rows.append(QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("label"), label}});
    return rows;
}

} // namespace

// Starts from an empty list, so attaching again does not add to the earlier subscriptions. The
// direct call at the end picks up a profile the stream may already hold, without waiting for its
// next change.
void RestaurantSettingsPageModel::scopeAttached()
{
    m_subscriptions.clear();
    m_subscriptions.push_back(container()->listen(auth::canManageRestaurantProvider, [this](const auto &) { emit changed(); }));
    m_subscriptions.push_back(
        container()->listen(restaurantProfileStreamProvider, [this](const auto &) { profileChanged(); }));
    profileChanged();
}

void RestaurantSettingsPageModel::profileChanged()
{
    // Only the first available profile fills the form, so a later one, such as the echo of a save,
    // cannot overwrite what is being typed. The changed signal still goes out each time, because
    // loading and errorText also depend on the stream.
    if (!m_form) {
        const auto stored = container()->read(restaurantProfileStreamProvider);
        if (const auto *profile = stored.valueOrNull()) {
            m_form = RestaurantProfileForm::fromProfile(*profile);
            emit formChanged();
        }
    }
    emit changed();
}

bool RestaurantSettingsPageModel::canManage() const
{
    return container() && container()->read(auth::canManageRestaurantProvider);
}

// Without a container the page counts as loading. Once the form is filled it never does again,
// even while the stream reloads.
bool RestaurantSettingsPageModel::loading() const
{
    return !container() || (!m_form && container()->read(restaurantProfileStreamProvider).isLoading());
}

// A stream error shows only while there is no form; after that the user keeps editing and the
// error stays hidden.
QString RestaurantSettingsPageModel::errorText() const
{
    if (!container() || m_form)
        return {};
    const auto stored = container()->read(restaurantProfileStreamProvider);
    return stored.hasError() ? QStringLiteral("Erreur de chargement du restaurant : ") + stored.errorText() : QString();
}

QVariantList RestaurantSettingsPageModel::fields()
{
    QVariantList rows;
    for (const RestaurantFormField &field : RestaurantProfileForm::fields())
        rows.append(QVariantMap{{QStringLiteral("key"), field.key},
                                {QStringLiteral("card"), field.card},
                                {QStringLiteral("label"), field.label},
                                {QStringLiteral("helper"), field.helper},
                                {QStringLiteral("keyboard"), field.keyboard}});
    return rows;
}

QVariantList RestaurantSettingsPageModel::businessTypes()
{
    return pairsToVariant(RestaurantProfileForm::businessTypes());
}

QString RestaurantSettingsPageModel::businessType() const
{
    return m_form ? m_form->businessType : QString();
}

// Setting the current code again emits nothing, which stops a two-way QML binding from looping.
void RestaurantSettingsPageModel::setBusinessType(const QString &code)
{
    if (!m_form || m_form->businessType == code)
        return;
    m_form->businessType = code;
    emit formChanged();
}

QVariantList RestaurantSettingsPageModel::salesModes() const
{
    QVariantList rows = pairsToVariant(RestaurantProfileForm::salesModes());
    for (QVariant &row : rows) {
        // toMap returns a copy, so the row has to be assigned back after the checked entry is
        // added.
        QVariantMap map = row.toMap();
        map.insert(QStringLiteral("checked"),
                   m_form && m_form->enabledSalesModes.contains(map.value(QStringLiteral("code")).toString()));
        row = map;
    }
    return rows;
}

void RestaurantSettingsPageModel::setSalesMode(const QString &code, bool enabled)
{
    if (!m_form)
        return;
    if (enabled)
        m_form->enabledSalesModes.insert(code);
    else
        m_form->enabledSalesModes.remove(code);
    emit formChanged();
}

QVariantList RestaurantSettingsPageModel::openingHours() const
{
    QVariantList rows;
    if (!m_form)
        return rows;
    for (const RestaurantOpeningHours &day : m_form->openingHours)
        rows.append(QVariantMap{{QStringLiteral("day"), day.day},
                                {QStringLiteral("title"), OpeningHoursDialogModel::dayName(day.day)},
                                {QStringLiteral("subtitle"), RestaurantProfileForm::hoursSummary(day)}});
    return rows;
}

QString RestaurantSettingsPageModel::text(const QString &key) const
{
    return m_form ? m_form->texts.value(key) : QString();
}

// Unlike the other form setters this emits no signal, so typing does not make the views bound to
// formChanged reload their rows.
void RestaurantSettingsPageModel::setText(const QString &key, const QString &text)
{
    if (m_form)
        m_form->texts.insert(key, text);
}

// A day number absent from the week gives an empty map, and setDay ignores an empty map, so
// handing that result back changes nothing.
QVariantMap RestaurantSettingsPageModel::day(int day) const
{
    if (m_form)
        for (const RestaurantOpeningHours &entry : m_form->openingHours)
            if (entry.day == day)
                return OpeningHoursDialogModel::toVariantMap(entry);
    return {};
}

void RestaurantSettingsPageModel::setDay(const QVariantMap &day)
{
    if (!m_form || day.isEmpty())
        return;
    m_form->replaceDay(OpeningHoursDialogModel::fromVariantMap(day));
    emit formChanged();
}

// The task is dropped here and the coroutine runs on by itself, so saveForm has to cope with the
// page going away meanwhile.
void RestaurantSettingsPageModel::save()
{
    saveForm();
}

void RestaurantSettingsPageModel::setSaving(bool saving)
{
    m_saving = saving;
    emit savingChanged();
}

QCoro::Task<void> RestaurantSettingsPageModel::saveForm()
{
    if (m_saving || !m_form || !container())
        co_return;
    // Set before the first suspension, so a second call made during the write returns at the guard
    // above.
    setSaving(true);
    QPointer<RestaurantSettingsPageModel> page(this);
    QPointer<QObject> scopeObject = scope();
    const auto repository = container()->read(restaurantProfileRepositoryProvider);
    QString message;
    try {
        // The profile is built before the wait; edits made while the write runs stay in the form
        // but are not part of this save.
        auto saving = repository->save(m_form->toProfile());
        co_await saving;
        message = QStringLiteral("Reglages restaurant enregistres.");
    } catch (const std::exception &) {
        message = QStringLiteral("Erreur : ") + docdb::userErrorText(std::current_exception());
    }
    // The page or its scope may have been destroyed during the wait, so no member is touched
    // before this check.
    if (!page || !scopeObject)
        co_return;
    setSaving(false);
    if (auto *messenger = kit::messengerOf(scopeObject))
        messenger->show(message);
}

} // namespace restaurant
