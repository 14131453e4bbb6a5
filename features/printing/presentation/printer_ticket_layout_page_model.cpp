/*
 * Edits the ticket layout of one printer role on a draft, with presets, a row for each ticket
 * component and a preview. The draft is copied from the stored layout when the settings first
 * arrive; each edit builds a new layout from the one shown and replaces the draft. Replacing it
 * emits changed, which rebuilds the component rows, and the preview is built from the same layout.
 * Nothing reaches the settings controller until save. Set the role before the settings arrive,
 * since an existing draft is not reloaded for another role.
 */
#include "printer_ticket_layout_page_model.h"

#include "printer_page_text.h"

#include "features/printing/application/printer_settings_controller.h"

#include <QVariantMap>

namespace printing {

namespace {

// The table below is read by position with the index of TicketLayoutComponent::values, so a
// component added there needs its row here, at the same place. The texts are UTF-8, as one of them
// holds a typographic apostrophe.
struct ComponentText {
    const char *label;
    const char *help;
};

// In the order of TicketLayoutComponent::values.
const ComponentText componentTexts[] = {
    {"En-tete principal", "Table, emporte ou en-tete principal du ticket."},
    {"Sous-titre", "Sous-titre comme NOTE, COMMANDE BAR ou ANNULATION."},
    {"Bloc livraison", "Heure/date de livraison mises en avant."},
    {"Infos de contexte", "Client, telephone, couverts et infos contextuelles."},
    {"Titre de section", "Sections comme ENTREES ou SUITES."},
    {"Titre de categorie", "Categories comme ASSIETTES ou BOISSONS."},
    {"Ligne produit", "Nom principal du plat ou de l’article."},
    {"Detail produit", "SANS / AVEC / SUPP. / NOTE."},
    {"Ligne modification", "Titre des groupes de modifications (PLANCHA/SANDWICH)."},
    {"Total", "Totaux de lignes ou total final."},
    {"Pied date / heure", "Grand bloc date/heure final sur certains tickets."},
};

// applyPreset reads this by the row's position in m_presets, so both lists must keep the same
// order: 0 compact, 1 standard, 2 productionReadable.
const TicketLayoutPreset presetOrder[] = {TicketLayoutPreset::compact, TicketLayoutPreset::standard,
                                          TicketLayoutPreset::productionReadable};

struct Font {
    int pixelSize;
    int weight;
};

// Gives the preview's pixel size and weight for a ticket text size. The normal size leaves the
// switch for the final return, 14 px at weight 500, which also catches a value outside the enum.
Font previewFont(TicketTextScale scale)
{
    switch (scale) {
    case TicketTextScale::xsmall: return {10, 400};
    case TicketTextScale::small: return {12, 500};
    case TicketTextScale::large: return {18, 700};
    case TicketTextScale::xlarge: return {22, 800};
    case TicketTextScale::normal: break;
    }
    return {14, 500};
}

} // namespace

void PrinterTicketLayoutPageModel::setRole(const QString &role)
{
    // An existing draft stays as it is; from here on the role decides the defaults, the stored
    // paper width and where save writes.
    m_role = roleFromText(role);
    emit changed();
}

bool PrinterTicketLayoutPageModel::loading() const
{
    return settingsLoading();
}

QString PrinterTicketLayoutPageModel::errorText() const
{
    const QString error = settingsError();
    return error.isEmpty() ? QString() : QStringLiteral("Erreur de chargement : ") + error;
}

void PrinterTicketLayoutPageModel::providersChanged()
{
    // Only a missing draft is filled, so settings that arrive again, for instance after a save, do
    // not undo the user's edits.
    if (!m_draft) {
        if (const auto current = settings())
            m_draft = current->layoutFor(m_role);
    }
    emit changed();
}

PrinterTicketLayoutConfig PrinterTicketLayoutPageModel::shownLayout() const
{
    // The draft comes first, then the stored layout, then the role's defaults, so there is a
    // layout to show and edit even before the settings are loaded.
    if (m_draft)
        return *m_draft;
    const auto current = settings();
    return current ? current->layoutFor(m_role) : PrinterTicketLayoutConfig::defaultsFor(m_role);
}

void PrinterTicketLayoutPageModel::setDraft(const PrinterTicketLayoutConfig &layout)
{
    // This signal also runs showComponents, through the connection made in the constructor.
    m_draft = layout;
    emit changed();
}

PrinterTicketLayoutPageModel::PrinterTicketLayoutPageModel(QObject *parent) : PrinterPageModel(parent)
{
    // The preset rows are set once. Their ids are not read back here: a preset is applied by its
    // position.
    m_presets.setRows(QVariantList{
        QVariantMap{{QStringLiteral("id"), QStringLiteral("compact")},
                    {QStringLiteral("label"), QStringLiteral("Compact")},
                    {QStringLiteral("hint"), QStringLiteral("Reduit la hauteur generale du ticket.")}},
        QVariantMap{{QStringLiteral("id"), QStringLiteral("standard")},
                    {QStringLiteral("label"), QStringLiteral("Standard")},
                    {QStringLiteral("hint"), QStringLiteral("Conserve les tailles recommandees par defaut.")}},
        QVariantMap{{QStringLiteral("id"), QStringLiteral("readable")},
                    {QStringLiteral("label"), QStringLiteral("Tres lisible")},
                    {QStringLiteral("hint"), QStringLiteral("Renforce la lisibilite des tickets de production.")}},
    });
    // The rows follow every change of the draft, the stored layout or the role.
    connect(this, &PrinterPageModel::changed, this, &PrinterTicketLayoutPageModel::showComponents);
    // No changed signal has been emitted yet, so the first rows are built by hand.
    showComponents();
}

QStringList PrinterTicketLayoutPageModel::sizeLabels() const
{
    // The order must follow TicketTextScale from xsmall to xlarge, because a row's sizeIndex picks
    // its label here: 0 is XS and 4 is XL.
    return {QStringLiteral("XS"), QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("XL")};
}

// Rebuilds the rows from the shown layout. It runs on changed, so it must not emit that signal
// itself.
void PrinterTicketLayoutPageModel::showComponents()
{
    const PrinterTicketLayoutConfig layout = shownLayout();
    QVariantList list;
    for (std::size_t i = 0; i < TicketLayoutComponent::values.size(); ++i) {
        const TicketLayoutComponent component = TicketLayoutComponent::values[i];
        // The id is the component's position as text, so it stays the same from one rebuild to the
        // next. The sizeIndex is the enum's number, which setComponentSize takes back as a
        // position in TicketTextScale::values; the two must agree.
        list.append(QVariantMap{
            {QStringLiteral("id"), QString::number(i)},
            {QStringLiteral("label"), QString::fromUtf8(componentTexts[i].label)},
            {QStringLiteral("help"), QString::fromUtf8(componentTexts[i].help)},
            {QStringLiteral("visible"), layout.isVisible(component)},
            {QStringLiteral("sizeIndex"), int(TicketTextScale::Value(layout.sizeFor(component)))},
        });
    }
    m_components.setRows(list);
}

QVariantList PrinterTicketLayoutPageModel::previewLines() const
{
    QVariantList lines;
    // Built from the shown layout on each call, so unsaved edits appear in the preview.
    for (const RoomTicketLine &line : buildLayoutPreviewDocument(shownLayout(), m_role).lines) {
        const Font font = previewFont(line.size);
        lines.append(QVariantMap{{QStringLiteral("text"), line.text},
                                 {QStringLiteral("centered"), line.align == RoomTicketAlign::center},
                                 {QStringLiteral("pixelSize"), font.pixelSize},
                                 {QStringLiteral("weight"), font.weight}});
    }
    return lines;
}

int PrinterTicketLayoutPageModel::paperWidthPx() const
{
    const auto current = settings();
    // The width comes from the stored printer configuration, not from the draft. Until the
    // settings are loaded, 80 mm is assumed, which gives 360 px.
    const PrinterPaperWidth width = current ? current->configFor(m_role).paperWidth : PrinterPaperWidth(PrinterPaperWidth::mm80);
    return width == PrinterPaperWidth::mm58 ? 260 : 360;
}

void PrinterTicketLayoutPageModel::applyPreset(int index)
{
    // An index outside the three presets is ignored and leaves the draft alone.
    if (index >= 0 && index < int(std::size(presetOrder)))
        setDraft(shownLayout().applyPreset(presetOrder[index]));
}

void PrinterTicketLayoutPageModel::setComponentVisible(int index, bool visible)
{
    // The edit starts from the shown layout, so the other components keep their settings.
    if (index >= 0 && index < int(TicketLayoutComponent::values.size()))
        setDraft(shownLayout().copyWithVisibility(TicketLayoutComponent::values[index], visible));
}

void PrinterTicketLayoutPageModel::setComponentSize(int index, int sizeIndex)
{
    // Both indexes are tested before either array is read. A sizeIndex of -1, for example, changes
    // nothing.
    if (index < 0 || index >= int(TicketLayoutComponent::values.size()) || sizeIndex < 0 ||
        sizeIndex >= int(TicketTextScale::values.size()))
        return;
    setDraft(shownLayout().copyWithComponent(TicketLayoutComponent::values[index],
                                             TicketTextScale(TicketTextScale::values[sizeIndex])));
}

void PrinterTicketLayoutPageModel::reset()
{
    // Only the draft goes back to the role's defaults; the stored layout stays until save.
    setDraft(PrinterTicketLayoutConfig::defaultsFor(m_role));
}

void PrinterTicketLayoutPageModel::save()
{
    // There is no draft until the settings arrive or the user makes an edit, and then there is
    // nothing to save. The saving flag stops a second save while one is running.
    if (!m_draft || m_saving || !container())
        return;
    auto controller = container()->read(printerSettingsControllerProvider);
    runAction(m_saving, controller->saveTicketLayout(*m_draft, m_role));
}

} // namespace printing
