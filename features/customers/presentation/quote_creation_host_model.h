#pragma once

#include "features/orders/application/quote_creation_flow.h"
#include "features/customers/presentation/quote_draft_dialog_model.h"
#include "features/customers/presentation/quote_export_sheet_model.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/plugins/url_launcher_plugin.h"

#include <QMetaObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace customers {

// Placed once in the window: runs a quote creation when another screen asks through
// quoteCreationEntryProvider, and hands its draft dialog and export sheet to QML.
class QuoteCreationHostModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit QuoteCreationHostModel(QObject *parent = nullptr);
    ~QuoteCreationHostModel() override;

    // Runs the creation over services made elsewhere (tests).
    void useServices(orders::QuoteCreationServices creation,
                     std::function<QCoro::Task<orders::CustomerAccount>(orders::CustomerAccount)> storeCustomer,
                     plugins::UrlLauncherPlugin *launcher, QString pdfFolder);
    Q_INVOKABLE void createQuote(const QString &tableId);

signals:
    // The dialog and the sheet are owned by this model; QML shows them until they finish.
    void draftDialogRequested(customers::QuoteDraftDialogModel *dialog);
    void exportSheetRequested(customers::QuoteExportSheetModel *sheet);
    void messageRequested(const QString &message);

protected:
    void scopeAttached() override;

private:
    friend class QmlQuoteCreationHost;

    std::optional<orders::QuoteCreationServices> m_creation;
    std::function<QCoro::Task<orders::CustomerAccount>(orders::CustomerAccount)> m_storeCustomer;
    plugins::UrlLauncherPlugin *m_launcher = nullptr;
    QString m_pdfFolder;
    QMetaObject::Connection m_entryConnection;
};

} // namespace customers
