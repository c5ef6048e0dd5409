// The cost on the board's thread of telling the host how a question ended: the call queues
// the outcome for the writer thread, which appends batches to the question-health file.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/host/BbsHost.h"
#include "tests/support/ModuleWorld.h"

namespace {

void BM_ReportQuestionOutcome(benchmark::State& state) {
    moduleworld::CountingEnvironment environment;
    const std::string folder = moduleworld::makeDataFolder(QZ_BIN_DIR, "bench-health", 5);
    host::startHost(4, environment);
    QuestionOutcome outcome{};
    outcome.room = 3;
    outcome.hintsShown = 2;
    outcome.ending = QUESTION_SOLVED;
    outcome.points = 5;
    std::snprintf(outcome.solver, sizeof outcome.solver, "Caller17");
    int16_t number = 0;
    for (auto _ : state) {
        outcome.number = static_cast<int16_t>(++number % 30000 + 1);
        reportQuestionOutcome(&outcome);
    }
    host::shutdownHost();
    moduleworld::removeDataFolder(folder);
}
BENCHMARK(BM_ReportQuestionOutcome);

}  // namespace
