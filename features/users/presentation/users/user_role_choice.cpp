/*
 * Keeps one role picked among three fixed values, starting from the stored one. The option rows
 * are built once, while the index is worked out from the selected text at each read, so the two
 * cannot drift apart.
 */
#include "user_role_choice.h"

namespace users {

namespace {

// The order matters: the constructor pairs labels by position and index() returns it, so "manager"
// gives 1.
const QStringList roleValues{QStringLiteral("admin"), QStringLiteral("manager"), QStringLiteral("staff")};

} // namespace

UserRoleChoice::UserRoleChoice(std::function<bool()> locked, QObject *parent)
    : QObject(parent), m_locked(std::move(locked))
{
    const QStringList labels{QStringLiteral("Admin"), QStringLiteral("Manager"), QStringLiteral("Staff")};
    QVariantList options;
    for (qsizetype i = 0; i < roleValues.size(); ++i)
        options.append(QVariantMap{{QStringLiteral("id"), roleValues[i]},
                                   {QStringLiteral("label"), labels[i]},
                                   {QStringLiteral("value"), roleValues[i]}});
    m_options.setRows(options);
}

int UserRoleChoice::index() const
{
    return int(roleValues.indexOf(m_selected));
}

void UserRoleChoice::reset(const QString &stored)
{
    m_selected = stored.isEmpty() ? QStringLiteral("staff") : stored;
    emit changed();
}

void UserRoleChoice::choose(const QString &role)
{
    // Picking the current role again emits nothing.
    if (m_locked() || !roleValues.contains(role) || role == m_selected)
        return;
    m_selected = role;
    emit changed();
}

} // namespace users
