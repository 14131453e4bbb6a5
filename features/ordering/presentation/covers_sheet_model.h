#pragma once

#include "core/widgets/kit/map_rows_model.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ordering {

// "Nombre de couverts": a chip for 1 to 12, and a field for more.
class CoversSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // {label, covers, selected}; -1 covers for "12+".
    Q_PROPERTY(kit::MapRowsModel *chips READ chips CONSTANT)
    Q_PROPERTY(bool manualMode READ manualMode NOTIFY changed)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    explicit CoversSheetModel(QObject *parent = nullptr);

    Q_INVOKABLE void start(int currentCovers);
    kit::MapRowsModel *chips() { return &m_chips; }
    bool manualMode() const { return m_manual; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    QString errorText() const { return m_error; }

    Q_INVOKABLE void chooseChip(int covers) { emit accepted(covers); }
    Q_INVOKABLE void enterManualMode();
    // Emits accepted() for a number above 12; otherwise sets the error.
    Q_INVOKABLE void submit();

signals:
    void changed();
    void accepted(int covers);

private:
    QVariantList chipRows() const;

    kit::MapRowsModel m_chips{{"label", "covers", "selected"}};
    int m_current = 0;
    bool m_manual = false;
    QString m_text;
    QString m_error;
};

} // namespace ordering
