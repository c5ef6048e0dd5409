// The navigation statements of an open keyed file, made on first use and kept until close.
#pragma once

#include "platform/keyed/KeyedFileInternal.h"

namespace keyed {

// The statement of `step` on key `keyNumber` (which must be a key of the file), with or without
// the record's data; null only when SQLite cannot prepare it (a damaged file).
sqlite3_stmt* stepStatement(KeyedFileHandle* file, std::size_t keyNumber, Step step, bool keyOnly);

}  // namespace keyed
