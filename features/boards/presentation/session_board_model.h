#pragma once

#include "board_rules.h"
#include "session_board_cells.h"

#include "core/widgets/kit/map_rows_model.h"
#include "core/widgets/view_model/scoped_view_model.h"
#include "features/printing/application/room_print_service.h"
#include "platform/state/provider.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QMap>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace boards {

// What the tables and takeaway boards share: the listed sessions newest first, the
// selection that follows them, the preview of the selected session in the chosen mode,
// the column sizes and opening a session's order page.
class SessionBoardModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Base of the boards' models")
    // The listed sessions' cells, by session id: a changed session redraws its own cell.
    Q_PROPERTY(kit::MapRowsModel *cells READ cells CONSTANT)
    Q_PROPERTY(QVariantList summaryChips READ summaryChips NOTIFY boardChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY boardChanged)
    Q_PROPERTY(int previewMode READ previewMode NOTIFY boardChanged)
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY boardChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal columnWidth READ columnWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal cellSize READ cellSize NOTIFY layoutChanged)

public:
    enum PreviewMode { Bar, Cuisine, Caisse };
    Q_ENUM(PreviewMode)

    // `cellFields`: what the board's cells show, each a role of the cells' model.
    SessionBoardModel(const QByteArrayList &cellFields, QObject *parent);

    kit::MapRowsModel *cells() { return &m_cells; }
    const kit::MapRowsModel *cells() const { return &m_cells; }
    QVariantList summaryChips() const { return m_summaryChips; }
    QString selectedId() const { return m_selectedId.value_or(QString()); }
    int previewMode() const { return m_previewMode; }
    QVariantMap preview() const { return m_preview; }
    bool creating() const { return m_creating; }
    qreal availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(qreal width);
    qreal columnWidth() const { return m_column.width; }
    qreal cellSize() const { return m_column.cellSize; }

    const QList<RoomTableState> &listed() const { return m_listed; }
    std::optional<RoomTableState> selectedSession() const;

    Q_INVOKABLE void select(const QString &id);
    // The double tap: selects, then opens.
    Q_INVOKABLE void openSession(const QString &id);
    Q_INVOKABLE void openSelected();
    Q_INVOKABLE void setPreviewMode(int mode);

    // On the application's snack bar.
    void showMessage(const QString &message) const;

signals:
    void boardChanged();
    void creatingChanged();
    void layoutChanged();

protected:
    void scopeAttached() override;

    virtual const state::Provider<QList<RoomTableState>> &sessionsProvider() const = 0;
    virtual BoardColumn columnFor(double width) const = 0;
    virtual QVariantMap cellFor(const RoomTableState &session, const OrderSyncUiStatus &status,
                                const std::optional<QString> &suffix, bool selected) const = 0;
    virtual QVariantList summaryChipsFor(const QList<RoomTableState> &sessions) const = 0;
    // The chips above the ticket and the open button's text.
    virtual QVariantList previewChipsFor(const OrderSyncUiStatus &status) const = 0;
    virtual QString openLabelFor(const RoomTableState &session) const = 0;
    // Something else of the board follows the sessions (the tables board's banner);
    // answers whether it changed.
    virtual bool sessionsChanged() { return false; }

    void rebuild();
    // One change of the sessions moves several providers: they are drawn once, together.
    void scheduleRebuild();
    void selectCreated(const QString &id);
    void setCreating(bool creating);
    OrderSyncUiStatus statusOf(const QString &id) const;
    const QHash<QString, QString> &suffixes() const { return m_suffixes; }
    std::optional<QString> suffixOf(const QString &id) const;

    template <typename P>
    void follow(const P &provider)
    {
        m_subscriptions.push_back(container()->listen(provider, [this](const auto &) { scheduleRebuild(); }));
    }

private:
    QVariantMap buildPreview(const RoomTableState &session) const;

    std::vector<state::Subscription> m_subscriptions;
    bool m_rebuildScheduled = false;
    QList<RoomTableState> m_listed;
    QHash<QString, QString> m_suffixes;
    QMap<QString, OrderSyncUiStatus> m_statuses;
    std::optional<QString> m_selectedId;
    int m_previewMode = Caisse;
    bool m_creating = false;
    qreal m_availableWidth = 0;
    BoardColumn m_column{88, 86};
    QVariantList m_shownCells;
    SessionBoardCells m_drawnCells;
    kit::MapRowsModel m_cells;
    QVariantList m_summaryChips;
    QVariantMap m_preview;
    std::optional<QString> m_shownSelection;
    int m_shownMode = Caisse;
};

// Runs one answering operation of the order actions and shows its answer while the
// model lives; the actions object lives in the coroutine, as long as its call.
template <typename Model, typename Actions, typename Call>
QCoro::Task<void> showAnswer(QPointer<Model> self, Actions actions, Call call)
{
    auto answering = call(actions);
    const QString message = co_await answering;
    if (self)
        self->showMessage(message);
}

// "12.50" for the boards' texts.
QString amountText(double amount);
// One chip of a summary row or a preview: its icon name, value or text, tooltip and tone.
QVariantMap chip(const QString &icon, const QString &text, const QString &tooltip, const QString &tone = {});

} // namespace boards
