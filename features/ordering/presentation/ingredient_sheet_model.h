#pragma once

#include "features/catalog/domain/catalog_item_constituent.h"
#include "features/orders/domain/room_order_line.h"

#include <QObject>
#include "core/widgets/kit/map_rows_model.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ordering {

struct ConstituentGroup {
    QString key;
    QString label;
    QList<catalog::CatalogItemConstituent> constituents;
};

struct IngredientAdjustmentCandidate {
    QString key;
    orders::RoomSelectedSupplement removed;
    QList<orders::RoomSelectedSupplement> replacements;
};

QString ingredientSelectionIdentity(const orders::RoomSelectedSupplement &supplement);
// The line's own group is first; mandatory supplements' articles follow.
QList<IngredientAdjustmentCandidate> ingredientAdjustmentCandidates(const orders::RoomOrderLine &line,
                                                                    const QList<ConstituentGroup> &groups);

// "Enlever/remplacer ingredient": which ingredients go, and what replaces each.
class IngredientSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the order page")
    // Rows by ingredient: {name, selected, detail, hint, options: [names], choice}
    Q_PROPERTY(kit::MapRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString applyLabel READ applyLabel NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)

public:
    explicit IngredientSheetModel(QList<IngredientAdjustmentCandidate> candidates, QObject *parent = nullptr);

    kit::MapRowsModel *rows() { return &m_rows; }
    QString applyLabel() const;
    bool canApply() const { return !m_selected.isEmpty(); }
    Q_INVOKABLE void toggle(int index);
    // 0 is "Sans remplacement", then the candidate's replacements in order.
    Q_INVOKABLE void setReplacement(int index, int option);
    QList<orders::RoomIngredientAdjustment> result() const;

signals:
    void changed();

private:
    QVariantList shownRows() const;

    QList<IngredientAdjustmentCandidate> m_candidates;
    QList<QString> m_selected;
    // Candidate key -> identity of the chosen replacement; empty for none.
    QHash<QString, QString> m_choices;
    kit::MapRowsModel m_rows{{"name", "selected", "detail", "hint", "options", "choice"}};
};

} // namespace ordering
