// The formats of a data directory's files, checked before the board starts: a directory that a
// later version of the program has written (a keyed file or the question-health file of a
// higher format number) is refused at once, with the file and the reason, before any of it is
// used or written. The account database is checked by AccountStore::open.
#pragma once

#include <string>

namespace server {

// False, with the reason in `cause`, when a file of the data directory in the working
// directory is of a format this program does not read.
bool checkDataFormats(std::string& cause);

}  // namespace server
