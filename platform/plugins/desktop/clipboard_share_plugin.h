#pragma once

#include "platform/plugins/share_plugin.h"

namespace plugins {

// Desktop systems here have no share sheet: the text goes to the clipboard.
class ClipboardSharePlugin : public SharePlugin {
public:
    ShareOutcome shareText(const QString &text, const QString &subject) override;
};

} // namespace plugins
