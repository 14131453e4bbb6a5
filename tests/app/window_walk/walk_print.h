#pragma once

#include "walker.h"

namespace walk {

// After sign-up: the bar and kitchen printers on this machine (the bar one off), a takeaway
// pizza to the kitchen, a table's drink to the refusing bar, then the send button retrying
// it once the printer is on. The printers' bytes go to files in the folder.
bool walkPrintRetry(Walker &walker, const QString &folder);
// Then a quote of a new table, its PDF saved from the export sheet.
bool walkQuotePdf(Walker &walker);

} // namespace walk
