// What a login costs: Argon2id hashing and verifying (a refusal of an unknown user-ID should
// cost the same as a wrong password), and the account database's look-up and logon record.
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <unistd.h>

#include <filesystem>

#include "board/accounts/AccountStore.h"

namespace {

void hashNewPassword(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(server::hashPassword("a password of some length"));
}
BENCHMARK(hashNewPassword)->Unit(benchmark::kMillisecond);

void verifyRightPassword(benchmark::State& state) {
    const std::string hash = server::hashPassword("the right password");
    for (auto _ : state)
        benchmark::DoNotOptimize(server::verifyPassword(hash, "the right password"));
}
BENCHMARK(verifyRightPassword)->Unit(benchmark::kMillisecond);
// Checks on many threads at once, as the password workers make them during a login storm.
BENCHMARK(verifyRightPassword)->ThreadRange(1, 16)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same checks by libsodium alone, which maps and unmaps its work area for every check: the
// comparison for the board's kept work areas.
void verifyWithLibsodiumOnly(benchmark::State& state) {
    const std::string hash = server::hashPassword("the right password");
    const std::string password = "the right password";
    for (auto _ : state)
        benchmark::DoNotOptimize(
            crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()));
}
BENCHMARK(verifyWithLibsodiumOnly)
    ->ThreadRange(1, 16)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void verifyWrongPassword(benchmark::State& state) {
    const std::string hash = server::hashPassword("the right password");
    for (auto _ : state) benchmark::DoNotOptimize(server::verifyPassword(hash, "a wrong password"));
}
BENCHMARK(verifyWrongPassword)->Unit(benchmark::kMillisecond);

void verifyUnknownUserAgainstDummy(benchmark::State& state) {
    const std::string& hash = server::dummyHash();
    for (auto _ : state)
        benchmark::DoNotOptimize(server::verifyPassword(hash, "a guessed password"));
}
BENCHMARK(verifyUnknownUserAgainstDummy)->Unit(benchmark::kMillisecond);

// A board with `state.range(0)` accounts: finding one and recording its logon, as each login does.
void findAndRecordLogon(benchmark::State& state) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("bench-accounts-" + std::to_string(getpid()) + ".db");
    {
        server::AccountStore store;
        std::string cause;
        if (!store.open(path.string(), cause, true)) {
            state.SkipWithError(cause.c_str());
            return;
        }
        for (int64_t i = 0; i < state.range(0); ++i)
            store.create("caller" + std::to_string(i), "$argon2id$placeholder", {}, cause);
        int64_t i = 0;
        for (auto _ : state) {
            const std::string userId = "CALLER" + std::to_string(i++ % state.range(0));
            benchmark::DoNotOptimize(store.find(userId));
            store.recordLogon(userId, i);
        }
    }
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
}
BENCHMARK(findAndRecordLogon)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
