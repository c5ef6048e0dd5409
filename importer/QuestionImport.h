// One import run: the pairs of a text file appended to a question file, numbered on from the
// highest question number already stored.
#pragma once

#include <string>

namespace qzload {

inline constexpr int EXIT_IMPORTED = 0;    // every pair imported
inline constexpr int EXIT_INCOMPLETE = 1;  // something was left out or the text file failed

// Imports `textFile` into `questionFile` and returns the exit status: EXIT_IMPORTED, or
// EXIT_INCOMPLETE after a message. Record-manager failures end the program through
// fatalReport, which must be installed as the keyed layer's failure handler.
int importQuestions(const std::string& textFile, const std::string& questionFile);

}  // namespace qzload
