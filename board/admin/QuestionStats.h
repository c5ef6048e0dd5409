// `bbshost questions stats`: how each question plays, from the question-health file.
#pragma once

#include "board/admin/CommandArgs.h"

namespace server {

// Lists per question: times asked, solved %, mean hints at solve, given-away and forced
// counts; --worst keeps the questions never solved in at least --min-asked askings (default
// 3), --easy those always solved before any hint. Returns the exit status.
int runQuestionStats(const CommandArgs& args);

}  // namespace server
