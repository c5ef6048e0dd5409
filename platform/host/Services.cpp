// The one-shot timer, the host's own random generator, the clock and zeroed memory.
#include <cstdlib>

#include "platform/host/HostState.h"

void scheduleRoutine(int16_t seconds, void (*routine)()) {
    host::detail::HostState& s = host::detail::state();
    if (routine == nullptr || s.environment == nullptr) return;
    int64_t delay = seconds > 0 ? seconds : 0;
    s.timers.push_back({s.environment->now() + delay, s.nextTimerSequence++, routine});
    s.environment->timersChanged();
}

// A linear congruential generator of the classic C library's kind, private to the host so that
// nothing else in the process disturbs the module's sequence.
void seedRandom(uint16_t seed) {
    host::detail::state().randomState = seed;
}

int16_t randomNumber() {
    uint32_t& r = host::detail::state().randomState;
    r = r * 1103515245u + 12345u;
    return static_cast<int16_t>((r >> 16) & 0x7FFF);
}

int32_t currentTime() {
    host::Environment* environment = host::detail::state().environment;
    return environment != nullptr ? static_cast<int32_t>(environment->now()) : 0;
}

// Never freed while its module is loaded; the host frees the blocks after unloading modules.
void* allocZeroed(std::size_t bytes) {
    void* block = std::calloc(bytes != 0 ? bytes : 1, 1);
    if (block != nullptr) host::detail::state().allocations.push_back(block);
    return block;
}
