/*
 * Works out which ingredients of an order line can still be removed, then tracks the user's
 * removals and replacements until they are read back as adjustments. Candidates are built once
 * from the constituent groups and handed to the model, which refers to them by key. Selections and
 * replacement choices are stored apart, and each change emits changed(), which rebuilds the
 * displayed rows. result() joins the two again, so a choice made on an unselected ingredient has
 * no effect on the outcome.
 */
#include "ingredient_sheet_model.h"

#include <QSet>

namespace ordering {

namespace {

orders::RoomSelectedSupplement ingredient(const catalog::CatalogItemConstituent &constituent, const ConstituentGroup &group,
                                  bool suffixed)
{
    QString label = constituent.name.trimmed();
    if (suffixed)
        label += QStringLiteral(" (") + group.label + QStringLiteral(")");
    // The zero price keeps a replacement from adding a charge of its own, in line with the sheet's
    // message that the price stays the same.
    return {.categoryId = constituent.categoryId, .itemId = constituent.itemId, .name = label, .unitPrice = 0.0};
}

} // namespace

// The name is part of the identity, compared without case or outer spaces, so two entries with the
// same ids but different names stay distinct. Any group suffix in the name counts too.
QString ingredientSelectionIdentity(const orders::RoomSelectedSupplement &supplement)
{
    return supplement.categoryId + QStringLiteral("::") + supplement.itemId + QStringLiteral("::") +
           supplement.displayNameWithPrefix().trimmed().toLower();
}

QList<IngredientAdjustmentCandidate> ingredientAdjustmentCandidates(const orders::RoomOrderLine &line,
                                                                    const QList<ConstituentGroup> &groups)
{
    QSet<QString> removed;
    for (const auto &adjustment : line.ingredientAdjustments)
        removed.insert(ingredientSelectionIdentity(adjustment.removed));
    for (const auto &constituent : line.removedConstituents)
        removed.insert(ingredientSelectionIdentity(constituent));
    // With several groups the same ingredient may occur in more than one, so the group label tells
    // them apart: "Tomate" in a group labelled "Burger" becomes "Tomate (Burger)". A single group
    // needs no suffix.
    const bool suffixed = groups.size() > 1;
    QList<IngredientAdjustmentCandidate> candidates;
    QSet<QString> keys;
    for (const auto &group : groups) {
        for (const auto &constituent : group.constituents) {
            if (constituent.name.trimmed().isEmpty())
                continue;
            const auto removedIngredient = ingredient(constituent, group, suffixed);
            // Starting with the group key lets the same ingredient be offered once per group,
            // while a repeat inside one group gives the same key and is skipped below.
            const QString key = group.key + QStringLiteral("::") + constituent.categoryId + QStringLiteral("::") +
                                constituent.itemId + QStringLiteral("::") + removedIngredient.name.toLower();
            // The removed set is matched on the suffixed name, the same form that result() hands
            // out, so an ingredient already taken off is not offered again.
            if (keys.contains(key) || removed.contains(ingredientSelectionIdentity(removedIngredient)))
                continue;
            keys.insert(key);
            IngredientAdjustmentCandidate candidate{key, removedIngredient, {}};
            // Replacements come from the same group only. The ingredient is excluded by its ids
            // rather than its name, and an ingredient alone in its group ends up with an empty
            // list.
            for (const auto &other : group.constituents)
                if (!(other.itemId == constituent.itemId && other.categoryId == constituent.categoryId) &&
                    !other.name.trimmed().isEmpty())
                    candidate.replacements.append(ingredient(other, group, suffixed));
            candidates.append(candidate);
        }
    }
    return candidates;
}

IngredientSheetModel::IngredientSheetModel(QList<IngredientAdjustmentCandidate> candidates, QObject *parent)
    : QObject(parent), m_candidates(std::move(candidates))
{
    // A toggled ingredient redraws its card alone; the others keep their state.
    connect(this, &IngredientSheetModel::changed, this, [this] { m_rows.setRows(shownRows()); });
    // The connection above reacts to later changes only, so the initial rows are set here.
    m_rows.setRows(shownRows());
}

QVariantList IngredientSheetModel::shownRows() const
{
    QVariantList rows;
    for (const auto &candidate : m_candidates) {
        const bool selected = m_selected.contains(candidate.key);
        const QString choice = m_choices.value(candidate.key);
        QStringList options{QStringLiteral("Sans remplacement")};
        int chosen = 0;
        QString replacementName;
        for (int i = 0; i < candidate.replacements.size(); ++i) {
            options << candidate.replacements[i].displayNameWithPrefix();
            if (!choice.isEmpty() && ingredientSelectionIdentity(candidate.replacements[i]) == choice) {
                // Option 0 is the "no replacement" entry, so the replacement at index 1 is shown
                // as choice 2. setReplacement() undoes the same shift.
                chosen = i + 1;
                replacementName = candidate.replacements[i].displayNameWithPrefix();
            }
        }
        const QString name = candidate.removed.displayNameWithPrefix();
        rows.append(QVariantMap{
            {QStringLiteral("id"), candidate.key},
            {QStringLiteral("name"), name},
            {QStringLiteral("selected"), selected},
            {QStringLiteral("hint"), selected ? QStringLiteral("Ingredient retire de cette assiette.")
                                              : QStringLiteral("Touchez pour retirer cet ingredient.")},
            {QStringLiteral("options"), options},
            {QStringLiteral("choice"), chosen},
            {QStringLiteral("detail"), chosen == 0 ? QStringLiteral("Le prix de l assiette reste identique.")
                                                   : QStringLiteral("Ajout de ") + replacementName +
                                                         QStringLiteral(" a la place de ") + name + QLatin1Char('.')}});
    }
    return rows;
}

QString IngredientSheetModel::applyLabel() const
{
    // No selection and one selection share the singular text; three selections give "Appliquer 3
    // retraits".
    return m_selected.size() < 2 ? QStringLiteral("Appliquer le retrait")
                                 : QStringLiteral("Appliquer %1 retraits").arg(m_selected.size());
}

void IngredientSheetModel::toggle(int index)
{
    const QString key = m_candidates.at(index).key;
    // removeAll() returns how many entries it took out, so a positive count means the ingredient
    // was selected and is now deselected. Its choice goes too, and selecting it again starts
    // without a replacement.
    if (m_selected.removeAll(key) > 0) {
        m_choices.remove(key);
    } else {
        m_selected.append(key);
        // setReplacement() may have stored a choice before the ingredient was selected; that
        // choice is kept.
        if (!m_choices.contains(key))
            m_choices.insert(key, QString());
    }
    emit changed();
}

void IngredientSheetModel::setReplacement(int index, int option)
{
    // The index must be that of an existing candidate, as at() does not accept one out of range.
    const auto &candidate = m_candidates.at(index);
    // With two replacements, option 2 stores the identity of the second, while 0, -1 or 3 store an
    // empty string, meaning none. This does not select the ingredient; toggle() does.
    m_choices.insert(candidate.key, option <= 0 || option > candidate.replacements.size()
                                        ? QString()
                                        : ingredientSelectionIdentity(candidate.replacements[option - 1]));
    emit changed();
}

QList<orders::RoomIngredientAdjustment> IngredientSheetModel::result() const
{
    QList<orders::RoomIngredientAdjustment> adjustments;
    // Walking the candidates gives adjustments in display order, whatever order they were toggled
    // in.
    for (const auto &candidate : m_candidates) {
        if (!m_selected.contains(candidate.key))
            continue;
        // The replacement starts as nullopt, so a selected ingredient without a matching choice is
        // a plain removal.
        orders::RoomIngredientAdjustment adjustment{candidate.removed, std::nullopt};
        const QString choice = m_choices.value(candidate.key);
        for (const auto &replacement : candidate.replacements)
            if (!choice.isEmpty() && ingredientSelectionIdentity(replacement) == choice) {
                adjustment.replacement = replacement;
                break;
            }
        adjustments.append(adjustment);
    }
    return adjustments;
}

} // namespace ordering
