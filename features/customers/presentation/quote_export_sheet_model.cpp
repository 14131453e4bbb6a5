/*
 * Sends one quote out, either as a PDF written to a folder or through a mail, WhatsApp or SMS link
 * handed to the URL launcher. Results of the PDF reach the screen through messageRequested, while
 * a link that fails to open is noted in the log alone. savePdf() is a coroutine that outlives the
 * call that started it, and the sheet may be destroyed while it waits. It therefore checks a
 * QPointer after each wait before it touches a member or emits.
 */
#include "quote_export_sheet_model.h"

#include "features/orders/domain/quote_share_links.h"

#include "platform/docdb/french_error_texts.h"

#include <QDebug>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace customers {

QuoteExportSheetModel::QuoteExportSheetModel(orders::QuoteDocument quote, restaurant::RestaurantProfile profile,
                                             plugins::UrlLauncherPlugin *launcher, QString pdfFolder,
                                             QObject *parent)
    : QObject(parent)
    , m_quote(std::move(quote))
    , m_profile(std::move(profile))
    , m_launcher(launcher)
    , m_pdfFolder(pdfFolder.isEmpty() ? defaultPdfFolder() : std::move(pdfFolder))
{
}

QString QuoteExportSheetModel::defaultPdfFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("Devis"));
}

QString QuoteExportSheetModel::title() const
{
    return QStringLiteral("Exporter ") + m_quote.quoteNumber;
}

bool QuoteExportSheetModel::mailEnabled() const
{
    // Spaces alone count as no address, so an email of two blanks gives false.
    return !m_quote.customer.email.trimmed().isEmpty();
}

bool QuoteExportSheetModel::phoneEnabled() const
{
    return !m_quote.customer.phone.trimmed().isEmpty();
}

void QuoteExportSheetModel::close()
{
    // A second call, such as a dismissal after an action, does nothing, so closed() is emitted
    // once.
    if (m_closed)
        return;
    m_closed = true;
    emit closed();
}

void QuoteExportSheetModel::sharePdf()
{
    // A slot on closed() must not delete the sheet on the spot, because the action still reads its
    // members afterwards. The dropped task is fine with QCoro: the coroutine has already started
    // and runs to its end.
    close();
    savePdf();
}

void QuoteExportSheetModel::openEmail()
{
    close();
    // Checked here too, as the method can be called whatever the screen shows. Without an address
    // the sheet closes and nothing is opened.
    if (mailEnabled())
        launch(orders::quoteMailUrl(m_quote));
}

void QuoteExportSheetModel::openWhatsapp()
{
    close();
    if (phoneEnabled())
        launch(orders::quoteWhatsappUrl(m_quote));
}

void QuoteExportSheetModel::openSms()
{
    close();
    if (phoneEnabled())
        launch(orders::quoteSmsUrl(m_quote));
}

void QuoteExportSheetModel::launch(const QUrl &url)
{
    if (!m_launcher || !m_launcher->launchUrl(url))
        qWarning() << "Aucune application pour" << url.scheme();
}

QCoro::Task<void> QuoteExportSheetModel::savePdf()
{
    QPointer<QuoteExportSheetModel> self(this);
    const orders::QuoteExportService service;
    orders::QuoteShareFile file;
    try {
        auto building = service.buildShareFile(m_quote, m_profile);
        file = co_await building;
    } catch (const std::exception &error) {
        qWarning() << "PDF du devis impossible:" << error.what();
        if (self)
            emit messageRequested(QStringLiteral("PDF du devis non cree : ") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self)
        co_return;
    QDir().mkpath(m_pdfFolder);
    const QString path = QDir(m_pdfFolder).filePath(file.name);
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and replaces the target at commit(). The order of the
    // tests matters: after a failed open or a short write, commit() is not reached and a PDF
    // already at that path stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(file.bytes) != file.bytes.size() || !out.commit()) {
        qWarning() << "PDF du devis non enregistre:" << path << out.errorString();
        emit messageRequested(QStringLiteral("PDF du devis non enregistre dans ") + QDir::toNativeSeparators(m_pdfFolder)
                              + QStringLiteral(" : ") + docdb::frenchSystemErrorText(out.errorString()));
        co_return;
    }
    emit pdfSaved(path);
    const QString saved = QStringLiteral("PDF enregistre : ") + QDir::toNativeSeparators(path);
    const QString unopened = saved + QStringLiteral(". Aucune application n'a pu l'ouvrir sur cet appareil.");
    if (!m_launcher) {
        emit messageRequested(unopened);
        co_return;
    }
    // Said at once: a viewer may take a while, or keep its opener waiting while it is open.
    emit messageRequested(saved);
    auto opening = m_launcher->openFile(path);
    const bool opened = co_await opening;
    if (!opened && self)
        emit messageRequested(unopened);
}

} // namespace customers
