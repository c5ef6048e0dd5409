// Where the running program lies: bbshost finds its companions (QZLOAD, QZMOOT.so, QZMOOT.MCV,
// QZMOOT.MDF, data/) in the folder of its own executable.
#pragma once

#include <string>

namespace server {

// The absolute folder of the running executable (from /proc/self/exe), without a trailing
// slash; empty when it cannot be found out.
std::string programFolder();

}  // namespace server
