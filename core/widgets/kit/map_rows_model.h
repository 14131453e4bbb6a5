#pragma once

#include "keyed_list_model.h"

#include <QByteArrayList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kit {

// The rows of a page's list given as maps, keyed by their "id". Each field the model is
// built with is a role of that name: a delegate binds `model.<field>`, and a changed row
// redraws only the fields that changed. A field a row lacks reads as undefined.
class MapRowsModel : public KeyedListModel<QVariantMap, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the pages' models")

public:
    // "id" is always a role; `fields` lists the others.
    explicit MapRowsModel(const QByteArrayList &fields, QObject *parent = nullptr);

    using KeyedListModel::setRows;
    void setRows(const QVariantList &rows);
};

} // namespace kit
