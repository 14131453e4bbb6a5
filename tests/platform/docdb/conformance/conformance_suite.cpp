/*
 * Runs each shared case once per backend registered before GoogleTest expands its parameters,
 * using the backend's name as the test suffix.
 */
#include "conformance_fixture.h"

namespace conformance {

INSTANTIATE_TEST_SUITE_P(Backends, StoreConformance, ::testing::ValuesIn(registeredBackends()),
                         [](const auto &info) { return info.param->name().toStdString(); });

} // namespace conformance
