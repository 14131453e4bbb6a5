/*
 * Splits the article form into four QObject sections that QML binds to directly. Each one is built
 * from the form's inputs, holds its own edits, and writes them into the shared form values when
 * fill() is called. Those that depend on the category also have categoryChosen(), which the form
 * calls before it emits its own changed(). The form's changed() is connected to that of each
 * section, so properties computed from the selected category are read again.
 */
#pragma once

#include "features/catalog/application/catalog_form_values.h"
#include "features/catalog/domain/catalog_category.h"

#include "core/widgets/kit/map_rows_model.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace catalog {

// Declared only, because the form's header includes this one and holds the sections by value.
class CatalogItemDialogModel;

// The article form's prices: the mode and the amounts typed, shaped by the rules.
class ItemPriceFields : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the article form")
    Q_PROPERTY(kit::MapRowsModel *modeOptions READ modeOptions CONSTANT)
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString onSiteLabel READ onSiteLabel CONSTANT)
    Q_PROPERTY(bool showTakeaway READ showTakeaway NOTIFY changed)
    Q_PROPERTY(QString onSiteText MEMBER m_onSiteText NOTIFY changed)
    Q_PROPERTY(QString takeawayText MEMBER m_takeawayText NOTIFY changed)
    Q_PROPERTY(QString note READ note CONSTANT)

public:
    explicit ItemPriceFields(CatalogItemDialogModel &form);

    kit::MapRowsModel *modeOptions() const { return m_modeOptions; }
    // The mode crosses to QML as a number, the same one that the rows of modeOptions carry as
    // their value.
    int mode() const { return static_cast<int>(m_mode); }
    void setMode(int mode);
    // Amounts make sense only for a fixed price; this also decides whether fill() writes them.
    bool shown() const { return m_mode == CatalogPriceMode::fixed; }
    QString onSiteLabel() const;
    bool showTakeaway() const;
    QString note() const;

    void fill(CatalogItemFormValues &values) const;

signals:
    void changed();

private:
    // The section is a member of the form it refers to, so the reference stays valid for its whole
    // life. It is const: a section reads the form and never changes it.
    const CatalogItemDialogModel &m_form;
    CatalogPriceMode m_mode = CatalogPriceMode::fixed;
    // Kept as typed and parsed only in fill(), so half-typed input is not rewritten under the
    // user's cursor.
    QString m_onSiteText;
    QString m_takeawayText;
    kit::MapRowsModel *const m_modeOptions;
};

// The article's VAT: the category's, or its own.
class ItemVatFields : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the article form")
    Q_PROPERTY(bool inherits MEMBER m_inherits NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(kit::MapRowsModel *options READ options CONSTANT)
    Q_PROPERTY(QString onSiteLabel READ onSiteLabel CONSTANT)
    Q_PROPERTY(bool showTakeaway READ showTakeaway NOTIFY changed)
    Q_PROPERTY(double onSite MEMBER m_onSite NOTIFY changed)
    Q_PROPERTY(double takeaway MEMBER m_takeaway NOTIFY changed)

public:
    explicit ItemVatFields(CatalogItemDialogModel &form);

    QString subtitle() const;
    kit::MapRowsModel *options() const { return m_options; }
    QString onSiteLabel() const;
    // False while the rates are inherited, and also when the rules want one rate for both uses.
    bool showTakeaway() const;

    // An inheriting article takes the new category's rates.
    void categoryChosen(const CatalogCategory &category);
    // Writes the rates only when the article does not inherit them.
    void fill(CatalogItemFormValues &values) const;

signals:
    void changed();

private:
    const CatalogItemDialogModel &m_form;
    // A new article inherits by default; an existing one brings its own flag.
    bool m_inherits = true;
    // Both zeros are replaced in the constructor, by the rates of the article or of the category.
    double m_onSite = 0;
    double m_takeaway = 0;
    kit::MapRowsModel *const m_options;
};

// The printers the article's tickets go to: the category's, or its own choice.
class ItemPrinterFields : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the article form")
    Q_PROPERTY(bool inherits MEMBER m_inherits NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // Keyed by role.
    Q_PROPERTY(kit::MapRowsModel *options READ options CONSTANT)

public:
    explicit ItemPrinterFields(CatalogItemDialogModel &form);

    QString subtitle() const;
    kit::MapRowsModel *options() const { return m_options; }

    // Changes one role in the selection and refreshes the ticks; QML calls it because the rows do
    // not write back by themselves.
    Q_INVOKABLE void setRoleSelected(const QString &key, bool selected);

    // Replaces the selection with the category's roles, unless the article has its own choice.
    void categoryChosen(const CatalogCategory &category);
    void fill(CatalogItemFormValues &values) const;

signals:
    void changed();

private:
    const CatalogItemDialogModel &m_form;
    bool m_inherits = true;
    // The selection itself; the rows in m_options are rebuilt from it by showOptions().
    QStringList m_roles;
    kit::MapRowsModel *const m_options;

    void showOptions();
};

// Supplements: the article kept whole when its category divides, and a mandatory
// supplement category.
class ItemSupplementFields : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the article form")
    Q_PROPERTY(bool showExcludeSwitch READ showExcludeSwitch NOTIFY changed)
    Q_PROPERTY(bool excludeFromDivision MEMBER m_excludeFromDivision NOTIFY changed)
    Q_PROPERTY(bool mandatoryEnabled READ mandatoryEnabled CONSTANT)
    Q_PROPERTY(bool requiresMandatory MEMBER m_requiresMandatory NOTIFY changed)
    Q_PROPERTY(kit::MapRowsModel *categoryOptions READ categoryOptions CONSTANT)
    Q_PROPERTY(QString mandatoryCategoryId READ mandatoryCategoryId WRITE setMandatoryCategoryId NOTIFY changed)

public:
    explicit ItemSupplementFields(CatalogItemDialogModel &form);

    bool showExcludeSwitch() const;
    bool mandatoryEnabled() const;
    kit::MapRowsModel *categoryOptions() const { return m_categoryOptions; }
    // QML sees an empty string when no category is set; the setter turns an empty string back into
    // no value.
    QString mandatoryCategoryId() const { return m_mandatoryCategoryId.value_or(QString()); }
    void setMandatoryCategoryId(const QString &id);

    void categoryChosen(const CatalogCategory &category);
    // Takes the category from the caller, which has already resolved it, so the values and the
    // returned category id agree.
    void fill(CatalogItemFormValues &values, const CatalogCategory &category) const;

signals:
    void changed();

private:
    const CatalogItemDialogModel &m_form;
    bool m_excludeFromDivision = false;
    bool m_requiresMandatory = false;
    // Kept when requiresMandatory is switched off, so switching it on again restores the choice;
    // fill() leaves it out meanwhile.
    std::optional<QString> m_mandatoryCategoryId;
    kit::MapRowsModel *const m_categoryOptions;
};

} // namespace catalog
