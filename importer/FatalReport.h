// The importer's fatal report of a record-manager failure: on the console and, with date and
// time, appended to the catastrophe log in the working directory; then the program ends.
#pragma once

#include <cstdint>

namespace qzload {

inline constexpr int FATAL_EXIT_STATUS = 90;
inline constexpr char CATASTROPHE_LOG[] = "CATASTRO.TXT";

// Reports that `operation` ("OPEN", "OBTAIN", "INSERT" or "CLOSE") failed with the
// record manager's `status` on `fileName`, then exits with FATAL_EXIT_STATUS. Installed as the
// keyed layer's failure handler; called directly when keyed::open gives no file.
[[noreturn]] void fatalReport(const char* operation, int16_t status, const char* fileName);

}  // namespace qzload
