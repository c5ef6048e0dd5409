// The layer's global state: the current-file stack (ten deep), the last status and the
// failure handler. Plain constant-initialised globals, so the layer needs no start-up code.
#include <cstdio>
#include <cstdlib>

#include "platform/keyed/KeyedFileInternal.h"

namespace keyed {
namespace {

constexpr int STACK_DEPTH = 10;

void reportAndExit(const char* operation, int16_t status, const char* fileName) {
    std::fprintf(stderr, "keyed file error: %s status %d on %s\n", operation, status, fileName);
    std::exit(1);
}

// selections[0] is the oldest remembered file, selections[depth - 1] the current one.
KeyedFileHandle* selections[STACK_DEPTH] = {};
int depth = 0;
int16_t status = STATUS_OK;
char failureCause[160] = {};
FailureHandler handler = reportAndExit;

}  // namespace

void setFailureHandler(FailureHandler newHandler) {
    handler = newHandler ? newHandler : reportAndExit;
}

void select(KeyedFile file) {
    if (!file) return;
    if (depth == STACK_DEPTH) {
        for (int i = 1; i < STACK_DEPTH; ++i) selections[i - 1] = selections[i];
        --depth;
    }
    selections[depth++] = file;
}

void restore() {
    if (depth > 1) selections[--depth] = nullptr;
}

KeyedFileHandle* currentFile() {
    return depth > 0 ? selections[depth - 1] : nullptr;
}

void dropSelections(KeyedFileHandle* file) {
    int kept = 0;
    for (int i = 0; i < depth; ++i)
        if (selections[i] != file) selections[kept++] = selections[i];
    for (int i = kept; i < depth; ++i) selections[i] = nullptr;
    depth = kept;
}

int16_t lastStatus() {
    return status;
}

const char* lastFailureCause() {
    return failureCause;
}

void setStatus(int16_t newStatus) {
    status = newStatus;
    failureCause[0] = '\0';
}

int16_t fail(const char* operation, int16_t failureStatus, const char* fileName,
             const char* cause) {
    status = failureStatus;
    std::snprintf(failureCause, sizeof failureCause, "%s", cause ? cause : "");
    handler(operation, failureStatus, fileName);
    return 0;
}

}  // namespace keyed
