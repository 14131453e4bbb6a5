#pragma once

#include <QString>

namespace testsupport {

// A path of this build a test program needs (a program it starts, a plug-in, a fixtures
// folder), declared for the program with orvanel_build_paths() in its CMakeLists. Kept in a
// unit of their own: on the compile line of every unit, an absolute path would keep a clone
// in another folder from the compiler cache. Stops the program on a name it was not given.
QString buildPath(const char *name);

} // namespace testsupport
