/*
 * Parses the version text compiled in through a macro and offers it as a future. The macro must
 * expand to a string literal, as QStringLiteral requires.
 */
#include "package_info_providers.h"

#include "platform/state/provider_container.h"

namespace core {

namespace {

QCoro::Task<PackageInfo> buildPackageInfo()
{
    co_return PackageInfo::fromProductVersion(QStringLiteral(ORVANEL_PRODUCT_VERSION));
}

} // namespace

const state::FutureProvider<PackageInfo> packageInfoProvider(QStringLiteral("packageInfoProvider"),
                                                             [](state::Ref &) { return buildPackageInfo(); });

} // namespace core
