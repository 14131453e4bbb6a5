/*
 * Chooses the buttons of a session's action bar and decides when its scroll arrows show. The list
 * is built in display order: one button to close or clear, then those of a takeaway or of a
 * dine-in table, then the end of the order. The functions work on their arguments alone and keep
 * no state between calls.
 */
#include "order_action_bar.h"

#include "features/orders/domain/room_table_state_labels.h"

namespace ordering {

using OrderKinds::SessionAction;

QList<ActionBarButton> actionBarButtons(const orders::RoomTableState &session, bool hasOpenDineInTables)
{
    const bool takeaway = session.sessionKind == orders::OrderSessionKind::takeaway;
    QList<ActionBarButton> buttons;
    // A settled session that isn't closed yet gets the closing button in the place of the clearing
    // one, so this slot holds exactly one button in each case. Clearing stays enabled for a
    // takeaway; at a table orders::canDelete() decides.
    if (session.isSettled() && !session.isClosed)
        buttons.append({QStringLiteral("Cloturer vers caisse"), SessionAction::CloseToCashRegister, QStringLiteral("moveToInbox")});
    else if (takeaway)
        buttons.append({QStringLiteral("Annuler / effacer"), SessionAction::Clear, QStringLiteral("delete")});
    else
        buttons.append({QStringLiteral("Effacer"), SessionAction::Clear, QStringLiteral("delete"), orders::canDelete(session)});
    if (takeaway) {
        buttons.append({QStringLiteral("Nom du client"), SessionAction::CustomerName, QStringLiteral("person")});
        buttons.append({QStringLiteral("Telephone du client"), SessionAction::CustomerPhone, QStringLiteral("phone")});
        buttons.append({QStringLiteral("Heure de livraison"), SessionAction::DeliveryTime, QStringLiteral("clock")});
        buttons.append({QStringLiteral("Date de livraison"), SessionAction::DeliveryDate, QStringLiteral("calendar")});
        buttons.append({QStringLiteral("Note"), SessionAction::TableNote, QStringLiteral("note")});
        // Without an open dine-in table the button is disabled, not left out, so the row keeps its
        // length.
        buttons.append({QStringLiteral("Ajouter a une table"), SessionAction::Attach, QStringLiteral("table"),
                        hasOpenDineInTables});
    } else {
        buttons.append({QStringLiteral("Note / libelle"), SessionAction::TableNote, QStringLiteral("note")});
        buttons.append({QStringLiteral("Nombre de couverts"), SessionAction::SetCovers, QStringLiteral("group")});
    }
    buttons.append({QStringLiteral("Paiement et actions de fin"), SessionAction::EndOfOrder, QStringLiteral("register"), true,
                    true});
    return buttons;
}

bool actionBarShowsArrows(double availableWidth, bool takeaway, bool canScrollLeft, bool canScrollRight)
{
    const double threshold = takeaway ? 760.0 : 560.0;
    return availableWidth < threshold || canScrollLeft || canScrollRight;
}

bool actionBarCanScrollLeft(double offset)
{
    // An offset within 2 of an end counts as being at that end.
    return offset > 2.0;
}

bool actionBarCanScrollRight(double offset, double maxExtent)
{
    // With a maxExtent of 300, an offset of 297 can still scroll right and 298 can't.
    return offset < maxExtent - 2.0;
}

} // namespace ordering
