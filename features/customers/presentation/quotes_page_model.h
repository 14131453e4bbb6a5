#pragma once

#include "features/orders/application/quotes_store.h"
#include "features/customers/presentation/quote_export_sheet_model.h"
#include "features/orders/application/room_order_creation.h"
#include "features/orders/domain/quote_document.h"
#include "features/restaurant/domain/restaurant_profile.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/plugins/url_launcher_plugin.h"
#include "platform/state/async_value.h"
#include "platform/state/subscription.h"

#include "core/widgets/kit/map_rows_model.h"

#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace customers {

class QuotesPageModel;

// The quotes listed, newest first, a page at a time, as tiles keyed by quote id.
class QuotesPageList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the quotes page")
    // {id, title, statusLabel, statusIcon, repriseText, duplicated, summary}
    Q_PROPERTY(kit::MapRowsModel *rows READ rows CONSTANT)
    // Older quotes than those listed may exist: the list's end asks for them (loadMore).
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)

public:
    // Quotes read at a time: the newest first, then one more page per scroll to the end.
    static constexpr int kPage = 50;

    explicit QuotesPageList(QuotesPageModel &page);

    kit::MapRowsModel *rows() const { return m_rows; }
    const state::AsyncValue<QList<orders::QuoteDocument>> &quotes() const { return m_quotes; }
    std::optional<orders::QuoteDocument> quote(const QString &id) const;
    // What the stream gave; the page's scope feeds it.
    void setQuotes(const state::AsyncValue<QList<orders::QuoteDocument>> &quotes);
    bool hasMore() const;
    int limit() const { return m_limit; }
    // The next page of older quotes, when the list is full.
    Q_INVOKABLE void loadMore();
    void follow(int limit);
    // Ends the live read: a closed page leaves none behind.
    void release();

signals:
    void changed();

private:
    QuotesPageModel &m_page;
    state::AsyncValue<QList<orders::QuoteDocument>> m_quotes;
    state::Subscription m_subscription;
    int m_limit = kPage;
    kit::MapRowsModel *const m_rows;
};

// The quotes page: the restaurant's quotes newest first, each with its menu.
class QuotesPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LoadState state READ state NOTIFY quotesChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY quotesChanged)
    Q_PROPERTY(customers::QuotesPageList *list READ list CONSTANT)
    // {id, action (MenuAction), label}, or {id, divider: true}
    Q_PROPERTY(kit::MapRowsModel *menuEntries READ menuEntries CONSTANT)

public:
    // The entries of a quote's menu.
    enum class MenuAction { Share, Duplicate, ReopenTakeaway, ReopenRoom, Details, MarkAccepted, MarkRefused, MarkExpired, Delete };
    Q_ENUM(MenuAction)
    enum class LoadState { Loading, Error, Empty, List };
    Q_ENUM(LoadState)

    struct Services {
        // Read when an action needs it.
        std::function<std::shared_ptr<orders::QuotesStore>()> quotes;
        std::function<QCoro::Task<orders::RoomSessionCreationResult>(orders::QuoteDocument, orders::OrderSessionKind)>
            reopen;
        std::function<bool()> isManager;
        std::function<restaurant::RestaurantProfile()> profile;
        plugins::UrlLauncherPlugin *launcher = nullptr;
        QString pdfFolder;
    };

    explicit QuotesPageModel(QObject *parent = nullptr);
    ~QuotesPageModel() override;

    void useServices(Services services);
    LoadState state() const;
    QString errorText() const;
    QuotesPageList *list() const { return m_list; }
    kit::MapRowsModel *menuEntries() const { return m_menu; }

    // Runs a menu entry; Delete asks first, the statuses and Delete are the managers'.
    Q_INVOKABLE void runMenu(const QString &quoteId, customers::QuotesPageModel::MenuAction action);
    // The answer to deleteConfirmationRequested.
    Q_INVOKABLE void confirmDelete(const QString &quoteId);
    // {title, lines, history: [{title, subtitle}], emptyHistory}
    Q_INVOKABLE QVariantMap details(const QString &quoteId) const;

signals:
    void quotesChanged();
    void rightsChanged();
    void exportSheetRequested(customers::QuoteExportSheetModel *sheet);
    void detailsRequested(const QString &quoteId);
    void deleteConfirmationRequested(const QString &quoteId, const QString &text);
    void messageRequested(const QString &message);

protected:
    void scopeAttached() override;

private:
    // The list follows its pages through the page's provider container.
    friend class QuotesPageList;

    QCoro::Task<void> duplicate(orders::QuoteDocument quote);
    QCoro::Task<void> reopen(orders::QuoteDocument quote, orders::OrderSessionKind kind);
    QCoro::Task<void> remove(QString quoteId);
    // Failures of the page's actions are not shown: they go to the application's handler.
    void run(QCoro::Task<void> task);

    std::optional<Services> m_services;
    state::Subscription m_rightsSubscription;
    QuotesPageList *const m_list;
    kit::MapRowsModel *const m_menu;
};

} // namespace customers
