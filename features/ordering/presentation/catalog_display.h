#pragma once

#include "catalog_picker_rules.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ordering {

// "Normal" or "Piece": the picker's display mode and the categories it shows. Piece display
// is offered only where the rules and the categories allow it; otherwise the mode falls back
// to normal.
class CatalogDisplay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the picker")
    Q_PROPERTY(bool pieceDisplayAvailable READ pieceDisplayAvailable NOTIFY changed)
    Q_PROPERTY(bool pieceMode READ pieceMode NOTIFY changed)

public:
    using QObject::QObject;

    bool pieceDisplayAvailable() const { return m_shown.pieceDisplayAvailable; }
    bool pieceMode() const { return m_mode == RoomOrderDisplayMode::piece; }
    RoomOrderDisplayMode mode() const { return m_mode; }
    const QList<catalog::CatalogCategory> &categories() const { return m_shown.categories; }

    // The categories shown from the whole catalogue under these rules, in the mode chosen last.
    void show(const QList<catalog::CatalogCategory> &all, const catalog::CatalogRules &rules);
    Q_INVOKABLE void setPieceMode(bool piece);

signals:
    void changed();
    // The user chose the mode: the picker starts its search over and shows the cards again.
    void switched();

private:
    RoomOrderDisplayMode m_mode = RoomOrderDisplayMode::normal;
    ShownCategories m_shown;
};

} // namespace ordering
