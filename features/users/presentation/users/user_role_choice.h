#pragma once

#include "core/widgets/kit/map_rows_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace users {

// The role picked on the permissions page: Admin, Manager or Staff. Nothing is saved here.
class UserRoleChoice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the permissions page")
    // {id, label, value}: Admin, Manager, Staff.
    Q_PROPERTY(kit::MapRowsModel *options READ options CONSTANT)
    Q_PROPERTY(QString selected READ selected NOTIFY changed)
    // Position of the selection among the options; -1 for a stored role none of them names.
    Q_PROPERTY(int index READ index NOTIFY changed)

public:
    // `locked`: the account may not change its own role.
    UserRoleChoice(std::function<bool()> locked, QObject *parent);

    kit::MapRowsModel *options() { return &m_options; }
    QString selected() const { return m_selected; }
    int index() const;
    // The stored role, "staff" when none.
    void reset(const QString &stored);
    Q_INVOKABLE void choose(const QString &role);

signals:
    void changed();

private:
    std::function<bool()> m_locked;
    QString m_selected = QStringLiteral("staff");
    kit::MapRowsModel m_options{{"label", "value"}};
};

} // namespace users
