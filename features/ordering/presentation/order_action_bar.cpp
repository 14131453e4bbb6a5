#include "order_action_bar.h"

#include "features/orders/domain/room_table_state_labels.h"

namespace orders {

QList<ActionBarButton> actionBarButtons(const RoomTableState &session, bool hasOpenDineInTables)
{
    const bool takeaway = session.sessionKind == OrderSessionKind::takeaway;
    QList<ActionBarButton> buttons;
    if (session.isSettled() && !session.isClosed)
        buttons.append({QStringLiteral("Cloturer vers caisse"), QStringLiteral("close"), QStringLiteral("moveToInbox")});
    else if (takeaway)
        buttons.append({QStringLiteral("Annuler / effacer"), QStringLiteral("clear"), QStringLiteral("delete")});
    else
        buttons.append({QStringLiteral("Effacer"), QStringLiteral("clear"), QStringLiteral("delete"), canDelete(session)});
    if (takeaway) {
        buttons.append({QStringLiteral("Nom du client"), QStringLiteral("customerName"), QStringLiteral("person")});
        buttons.append({QStringLiteral("Telephone du client"), QStringLiteral("customerPhone"), QStringLiteral("phone")});
        buttons.append({QStringLiteral("Heure de livraison"), QStringLiteral("deliveryTime"), QStringLiteral("clock")});
        buttons.append({QStringLiteral("Date de livraison"), QStringLiteral("deliveryDate"), QStringLiteral("calendar")});
        buttons.append({QStringLiteral("Note"), QStringLiteral("note"), QStringLiteral("note")});
        buttons.append({QStringLiteral("Ajouter a une table"), QStringLiteral("attach"), QStringLiteral("table"),
                        hasOpenDineInTables});
    } else {
        buttons.append({QStringLiteral("Note / libelle"), QStringLiteral("note"), QStringLiteral("note")});
        buttons.append({QStringLiteral("Nombre de couverts"), QStringLiteral("covers"), QStringLiteral("group")});
    }
    buttons.append({QStringLiteral("Paiement et actions de fin"), QStringLiteral("end"), QStringLiteral("register"), true,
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
    return offset > 2.0;
}

bool actionBarCanScrollRight(double offset, double maxExtent)
{
    return offset < maxExtent - 2.0;
}

} // namespace orders
