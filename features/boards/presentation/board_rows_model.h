#pragma once

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace boards {

// The rows of a board's list for its view: each row one map under the role "row". A new
// list with the same ids in the same order changes the rows in place, so the view keeps
// its delegates and scroll position; any other list resets it.
class BoardRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the boards' models")

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(const QVariantList &rows);

private:
    QVariantList m_rows;
};

} // namespace boards
