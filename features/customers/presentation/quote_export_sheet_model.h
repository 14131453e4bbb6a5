#pragma once

#include "features/orders/application/quote_export_service.h"
#include "features/orders/domain/quote_document.h"
#include "features/restaurant/domain/restaurant_profile.h"

#include "platform/plugins/url_launcher_plugin.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace customers {

// The export sheet of one quote. Each action closes the sheet first and runs on its own. The
// PDF is saved in a folder, then opened with the system's viewer, from which it is printed or
// sent; the screen says where the file is, and when nothing could open it.
class QuoteExportSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that opens the sheet")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool mailEnabled READ mailEnabled CONSTANT)
    Q_PROPERTY(bool phoneEnabled READ phoneEnabled CONSTANT)

public:
    QuoteExportSheetModel(orders::QuoteDocument quote, restaurant::RestaurantProfile profile,
                          plugins::UrlLauncherPlugin *launcher, QString pdfFolder, QObject *parent = nullptr);

    QString title() const;
    bool mailEnabled() const;
    bool phoneEnabled() const;
    bool isClosed() const { return m_closed; }

    Q_INVOKABLE void sharePdf();
    Q_INVOKABLE void openEmail();
    Q_INVOKABLE void openWhatsapp();
    Q_INVOKABLE void openSms();
    // Dismissed without an action.
    Q_INVOKABLE void close();

    // Where the PDFs go when the screen gives no folder.
    static QString defaultPdfFolder();

signals:
    void closed();
    // The PDF's path once written (tests and the logs follow it).
    void pdfSaved(const QString &path);
    // What the screen that opened the sheet shows, after the sheet closed.
    void messageRequested(const QString &message);

private:
    QCoro::Task<void> savePdf();
    void launch(const QUrl &url);

    orders::QuoteDocument m_quote;
    restaurant::RestaurantProfile m_profile;
    plugins::UrlLauncherPlugin *m_launcher;
    QString m_pdfFolder;
    bool m_closed = false;
};

} // namespace customers
