#pragma once

#include <QString>

namespace plugins {

enum class ShareOutcome {
    Shared,
    CopiedToClipboard,
    Failed,
};

// The system share sheet; where there is none the text goes to the clipboard.
class SharePlugin {
public:
    virtual ~SharePlugin();

    virtual ShareOutcome shareText(const QString &text, const QString &subject) = 0;
};

} // namespace plugins
