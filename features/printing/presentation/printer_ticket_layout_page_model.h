#pragma once

#include "printer_page_model.h"

#include "core/widgets/kit/map_rows_model.h"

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
    Q_PROPERTY(kit::MapRowsModel *presets READ presets CONSTANT)
    Q_PROPERTY(QStringList sizeLabels READ sizeLabels CONSTANT)
    // {label, help, visible, sizeIndex}, in display order; a change redraws its row alone.
    Q_PROPERTY(kit::MapRowsModel *components READ components CONSTANT)
    // {text, centered, pixelSize, weight}
    Q_PROPERTY(QVariantList previewLines READ previewLines NOTIFY changed)
    Q_PROPERTY(int paperWidthPx READ paperWidthPx NOTIFY changed)
    Q_PROPERTY(bool saving MEMBER m_saving NOTIFY changed)

public:
    explicit PrinterTicketLayoutPageModel(QObject *parent = nullptr);

    QString role() const { return m_role.storageValue(); }
    void setRole(const QString &role);
    bool loading() const;
    QString errorText() const;
    kit::MapRowsModel *presets() { return &m_presets; }
    QStringList sizeLabels() const;
    kit::MapRowsModel *components() { return &m_components; }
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
    void showComponents();

    PrinterRole m_role = PrinterRole::caisse;
    std::optional<PrinterTicketLayoutConfig> m_draft;
    bool m_saving = false;
    kit::MapRowsModel m_presets{{"label", "hint"}};
    kit::MapRowsModel m_components{{"label", "help", "visible", "sizeIndex"}};
};

} // namespace printing
