#pragma once

#include "catalog_picker_rules.h"

#include "features/catalog/domain/catalog_rules.h"
#include "features/orders/domain/room_catalog_item_addition_request.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ordering {

class RoomOrderCatalogPageModel;

struct PendingCatalogSelection {
    QString key;
    CatalogSearchEntry entry;
    int quantity = 1;
    bool isPieceMode = false;
};

struct MandatorySupplementAllocation {
    orders::RoomSelectedSupplement supplement;
    int quantity = 1;
};

enum class PendingSelectionExitChoice { add, stay };

// The articles chosen on the picker's cards, by display mode, and their hand-over to the
// order controller in one batch: the typed prices and mandatory supplements are asked
// first, then the picker closes and the write goes on.
class CatalogSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the picker")
    Q_PROPERTY(QString addButtonLabel READ addButtonLabel NOTIFY changed)
    Q_PROPERTY(bool hasPendingSelections READ hasPendingSelections NOTIFY changed)

public:
    explicit CatalogSelection(RoomOrderCatalogPageModel &page);

    QString addButtonLabel() const;
    bool hasPendingSelections() const;
    int pendingSelectedUnitsCount() const;
    const QList<PendingCatalogSelection> &pendingSelections() const { return m_pending; }

    // A card is named by its ref; the quantities are those of the current display mode.
    Q_INVOKABLE int quantityFor(const QString &ref) const;
    Q_INVOKABLE void setEntryQuantity(const QString &ref, int quantity);
    Q_INVOKABLE void incrementEntry(const QString &ref) { setEntryQuantity(ref, quantityFor(ref) + 1); }
    // Asks the quantity in the dialog and applies it.
    Q_INVOKABLE void editEntryQuantity(const QString &ref) { runEditQuantity(ref); }
    // The "Ajouter" button.
    Q_INVOKABLE void submit() { submitPendingSelections(); }
    // The back navigation: true when the page may close at once.
    Q_INVOKABLE bool requestClose();

    // True when units were handed over.
    QCoro::Task<bool> submitPendingSelections();
    QCoro::Task<PendingSelectionExitChoice> confirmPendingSelectionsExit();
    QCoro::Task<std::optional<int>> showManualQuantityDialog(int quantity);

signals:
    void changed();

private:
    QString selectionKey(const CatalogSearchEntry &entry, bool isPieceMode) const;
    void pendingChanged();
    std::optional<catalog::CatalogRules> loadedRules() const;
    bool needsMandatorySupplement(const catalog::CatalogItem &item) const;
    void rememberRecentEntry(const CatalogSearchEntry &entry, bool isPieceMode);
    QCoro::Task<std::optional<QList<orders::RoomCatalogItemAdditionRequest>>> buildAdditionRequests(
        CatalogSearchEntry entry, bool isPieceMode, int quantity);
    QCoro::Task<std::optional<double>> showRandomPriceDialog(CatalogSearchEntry entry, bool isPieceMode, int quantity);
    QCoro::Task<std::optional<orders::RoomSelectedSupplement>> resolveMandatorySupplement(catalog::CatalogItem item);
    QCoro::Task<std::optional<QList<MandatorySupplementAllocation>>> resolveMandatorySupplementAllocations(
        catalog::CatalogItem item, int quantity);
    QCoro::Task<void> runEditQuantity(QString ref);
    QCoro::Task<void> runClose();

    RoomOrderCatalogPageModel &m_page;
    QList<PendingCatalogSelection> m_pending;
};

} // namespace ordering
