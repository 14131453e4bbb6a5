#pragma once

#include "printer_page_model.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace printing {

// One role's ticket layout: a draft seeded once from the stored layout, presets, the
// size and visibility of each component, and the live preview of a sample ticket.
class PrinterTicketLayoutPageModel : public PrinterPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // {label, hint}
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(QStringList sizeLabels READ sizeLabels CONSTANT)
    // {label, help, visible, sizeIndex}, in display order.
    Q_PROPERTY(QVariantList components READ components NOTIFY changed)
    // {text, centered, pixelSize, weight}
    Q_PROPERTY(QVariantList previewLines READ previewLines NOTIFY changed)
    Q_PROPERTY(int paperWidthPx READ paperWidthPx NOTIFY changed)
    Q_PROPERTY(bool saving MEMBER m_saving NOTIFY changed)

public:
    using PrinterPageModel::PrinterPageModel;

    QString role() const { return m_role.storageValue(); }
    void setRole(const QString &role);
    bool loading() const;
    QString errorText() const;
    QVariantList presets() const;
    QStringList sizeLabels() const;
    QVariantList components() const;
    QVariantList previewLines() const;
    int paperWidthPx() const;

    Q_INVOKABLE void applyPreset(int index);
    Q_INVOKABLE void setComponentVisible(int index, bool visible);
    Q_INVOKABLE void setComponentSize(int index, int sizeIndex);
    // The role's defaults, saved only with "Enregistrer".
    Q_INVOKABLE void reset();
    Q_INVOKABLE void save();

    // The draft, or the stored layout while there is none.
    PrinterTicketLayoutConfig shownLayout() const;

protected:
    void providersChanged() override;

private:
    void setDraft(const PrinterTicketLayoutConfig &layout);

    PrinterRole m_role = PrinterRole::caisse;
    std::optional<PrinterTicketLayoutConfig> m_draft;
    bool m_saving = false;
};

} // namespace printing
