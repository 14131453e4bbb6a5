/*
 * Shared plumbing of the printer pages: it subscribes to the settings stream when the scope
 * arrives, reads the current value on demand and runs actions behind a busy flag. Nothing is
 * cached here; each getter reads the provider again and has an answer for the time before a
 * container exists.
 */
#include "printer_page_model.h"

#include "platform/docdb/french_error_texts.h"

#include "core/widgets/kit/page_kit.h"
#include "features/printing/application/printer_settings_providers.h"

namespace printing {

void PrinterPageModel::scopeAttached()
{
    follow(printerSettingsStreamProvider);
    watchProviders();
    // The settings may already be there: nothing would be announced then.
    providersChanged();
}

// A copy is returned, so callers may keep it after the provider moves on.
std::optional<PrinterSettings> PrinterPageModel::settings() const
{
    if (!container())
        return std::nullopt;
    const auto value = container()->read(printerSettingsStreamProvider);
    if (const auto *current = value.valueOrNull())
        return *current;
    return std::nullopt;
}

// Either a value or an error ends the loading state; having no container counts as loading.
bool PrinterPageModel::settingsLoading() const
{
    if (!container())
        return true;
    const auto value = container()->read(printerSettingsStreamProvider);
    return !value.hasValue() && !value.hasError();
}

QString PrinterPageModel::settingsError() const
{
    if (!container())
        return {};
    return container()->read(printerSettingsStreamProvider).errorText();
}

void PrinterPageModel::showMessage(const QString &message) const
{
    if (auto *messenger = kit::messengerOf(scope()))
        messenger->show(message);
}

// The busy flag is a reference, normally to a member of the page, so it may be written after the
// wait only once self is known to be alive. The flag is cleared before the message and changed(),
// so listeners see the finished state.
QCoro::Task<void> PrinterPageModel::runAction(bool &busy,
                                              QCoro::Task<core::SettingsActionResult> action)
{
    const QPointer<PrinterPageModel> self(this);
    busy = true;
    emit changed();
    QString message;
    try {
        const auto result = co_await action;
        message = result.message;
    } catch (const std::exception &) {
        message = docdb::userErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    busy = false;
    showMessage(message);
    emit changed();
}

PrinterRole PrinterPageModel::roleFromText(const QString &text)
{
    return PrinterRole::fromStorageValue(text).value_or(PrinterRole::caisse);
}

} // namespace printing
