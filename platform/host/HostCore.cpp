// The host core: channels, callers, modules and timers, driven by an environment. Each call of a
// module routine starts with an empty output buffer and the served channel made current.
#include "platform/host/HostCore.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/host/AlternateAnswers.h"
#include "platform/host/HealthWriter.h"
#include "platform/host/HostState.h"
#include "platform/keyed/Durability.h"
#include "platform/keyed/KeyedFile.h"

namespace host {

using detail::HostState;
using detail::state;

namespace detail {

// The text is a view that need not end in NUL, so it is printed with its length as the precision.
// std::exit still runs static destructors, so the HostState record releases its blocks on this way
// out too.
[[noreturn]] void defaultFatal(std::string_view text, Environment* console) {
    if (console != nullptr) console->console(text);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::exit(1);
}

}  // namespace detail

void Environment::fatal(std::string_view text) {
    detail::defaultFatal(text, this);
}

namespace {

// Shared by the default of keyedFailureTitle and by keyedFailure when no environment is set, so
// both give the same title.
constexpr char NEUTRAL_KEYED_FAILURE_TITLE[] = "keyed file error";

}  // namespace

std::string Environment::keyedFailureTitle() const {
    return NEUTRAL_KEYED_FAILURE_TITLE;
}

namespace {

// A write that the system refused (no space left, an I/O error, a read-only file): the file is
// as it was before, so only the action that needed the write fails; the module learns it from
// the operation's result and tells its caller.
bool refusedWrite(const std::string& operation, int16_t status) {
    // Both the operation and the status must match: INSERT with STATUS_DISK_FULL is a refused
    // write, while any other operation with that same status counts as fatal in keyedFailure.
    return (operation == "INSERT" || operation == "UPDATE") &&
           (status == keyed::STATUS_DISK_FULL || status == keyed::STATUS_IO_ERROR);
}

// Record-manager failures inside modules. A refused write is one console line, naming the file
// and the cause, and the board goes on; any other failure is a fault it cannot go on from.
void keyedFailure(const char* operation, int16_t status, const char* fileName) {
    Environment* environment = state().environment;
    const std::string title =
        environment != nullptr ? environment->keyedFailureTitle() : NEUTRAL_KEYED_FAILURE_TITLE;
    const std::string file = fileName ? fileName : "?";
    const std::string what =
        std::string(operation ? operation : "?") + " status " + std::to_string(status);
    const std::string cause = keyed::lastFailureCause();
    // A null operation becomes an empty string here, which matches neither name, so it goes on to
    // the fatal report, where it shows as "?". Returning from this branch is what lets the module
    // see the failed status. Without an environment the refusal passes with no line written.
    if (refusedWrite(operation ? operation : "", status)) {
        if (environment != nullptr)
            environment->console(title + ": cannot write " + file + ": " +
                                 (cause.empty() ? "the write was refused" : cause) + " (" + what +
                                 "); nothing stored, the board goes on");
        return;
    }
    detail::reportFatal(title + ": " + what + " on " + file +
                        (cause.empty() ? "" : " (" + cause + ")"));
}

// Prepares a call into a module: the channel current, the output buffer empty, no input line
// (serveLine then sets the caller's line), and the writes before it told apart from its own.
void beginRoutine(int16_t channel) {
    // Every routine call goes through here, since the ticket noted last is the mark
    // outputDurableAfter compares with. Skipping it would make the next routine's output wait for
    // writes of an earlier one.
    detail::setCurrentChannel(channel);
    clearOutput();
    detail::resetInput();
    state().ticketAtRoutine = keyed::lastTicket();
}

// Timers, module records and status routines point into the libraries, so they are forgotten
// before dlclose unmaps the code. Libraries close in reverse load order, and the blocks are freed
// last, so that a destructor run by dlclose still finds its memory.
void unloadModules() {
    HostState& s = state();
    s.timers.clear();  // their routines live in the modules
    s.modules.clear();
    s.publicStatusRoutines.clear();
    for (auto it = s.libraries.rbegin(); it != s.libraries.rend(); ++it) dlclose(*it);
    s.libraries.clear();
    for (void* block : s.allocations) std::free(block);
    s.allocations.clear();
}

// Puts the channel's records back to the values startHost gives them. The index is not checked
// here: logon and hangup test the channel first.
void freeChannel(std::size_t index) {
    HostState& s = state();
    s.users[index] = UserRecord{NO_MODULE, 0, 0};
    s.accounts[index] = AccountRecord{};
    s.keys[index].clear();
}

// The name of the init export for a module file: "dir/QZMOOT.so" -> "_INIT__QZMOOTMOD".
std::string initSymbolOf(const std::string& path) {
    std::string stem = std::filesystem::path(path).stem().string();
    // The cast to unsigned char keeps toupper defined for bytes above 127. Because of the
    // upper-casing, "qzmoot.so" and "QZMOOT.so" lead to the same symbol.
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return "_INIT__" + stem + "MOD";
}

bool inModule(int channel) {
    return detail::validChannel(channel) &&
           state().users[static_cast<std::size_t>(channel)].moduleInEffect != NO_MODULE;
}

// Serves one line of a caller inside a module; result 0 takes the caller to the board menu.
bool serveLine(int channel, std::string_view line) {
    // The caller must already be in a module, as moduleInEffect is used as an index unchecked;
    // inputLine tests it and enterModule sets it. The user reference stays good across the
    // module's call because the users vector is sized only in startHost.
    HostState& s = state();
    UserRecord& user = s.users[static_cast<std::size_t>(channel)];
    ModuleRecord* module = s.modules[static_cast<std::size_t>(user.moduleInEffect)];
    // beginRoutine empties the input, so the line has to be set after it. A module without an
    // input routine counts as result 0, which sends the caller straight back to the menu.
    beginRoutine(static_cast<int16_t>(channel));
    detail::setInputLine(line);
    int16_t result = module->input != nullptr ? module->input() : 0;
    if (result == 0) user.moduleInEffect = NO_MODULE;
    return result != 0;
}

}  // namespace

void startHost(int count, Environment& environment) {
    // Modules of an earlier run are dropped here without their shutdown routines; only
    // shutdownHost calls those.
    unloadModules();
    detail::closeQuestionHealth();
    detail::closeAlternateAnswers();
    HostState& s = state();
    // channelCount is an int16_t, so 40000 becomes 32767; 0 becomes 1, because with NO_CHANNEL the
    // current pointers still need channel 0's records to point at.
    count = std::clamp(count, 1, 32767);
    s.environment = &environment;
    s.users.assign(static_cast<std::size_t>(count), UserRecord{NO_MODULE, 0, 0});
    s.accounts.assign(static_cast<std::size_t>(count), AccountRecord{});
    s.keys.assign(static_cast<std::size_t>(count), {});
    s.nextTimerSequence = 0;
    s.randomState = 1;
    channelCount = static_cast<int16_t>(count);
    // These pointers reach into the vectors just assigned, so they must be set after the
    // assignments, and the vectors must not be resized while the host runs.
    userTable = s.users.data();
    otherChannel = 0;
    otherUser = userTable;
    otherAccount = s.accounts.data();
    detail::setCurrentChannel(NO_CHANNEL);
    detail::resetMessageBlocks();
    detail::resetOutput();
    detail::resetInput();
    keyed::setFailureHandler(keyedFailure);
}

int loadModule(const std::string& path, std::string& cause) {
    HostState& s = state();
    // RTLD_NOW makes an unresolved symbol fail here, with a cause to report, instead of at some
    // later call. RTLD_LOCAL keeps one module's symbols from being used to resolve another's.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        cause = "cannot load " + path + ": " + (why ? why : "unknown reason");
        return -1;
    }
    std::string symbol = initSymbolOf(path);
    auto init = reinterpret_cast<void (*)()>(dlsym(library, symbol.c_str()));
    if (init == nullptr) {
        cause = path + " has no export " + symbol;
        // The handle is not yet in the libraries list, so unloadModules would not close it; it is
        // closed here.
        dlclose(library);
        return -1;
    }
    s.libraries.push_back(library);
    // The init routine registers its modules itself, so they are counted by difference: 3 before
    // and 5 after gives 2. A library that registers none gives 0, which is not a failure.
    std::size_t before = s.modules.size();
    beginRoutine(NO_CHANNEL);
    init();
    clearOutput();
    return static_cast<int>(s.modules.size() - before);
}

int moduleCount() {
    return static_cast<int>(state().modules.size());
}

const char* moduleName(int module) {
    const std::vector<ModuleRecord*>& modules = state().modules;
    // An unknown number gives an empty text, not null. The name comes from the module's own
    // record, so it must not be kept past the unloading of the modules.
    if (module < 0 || module >= static_cast<int>(modules.size())) return "";
    return modules[static_cast<std::size_t>(module)]->description;
}

void logon(int channel, const std::string& userId, const std::vector<std::string>& keys) {
    if (!detail::validChannel(channel)) return;
    HostState& s = state();
    std::size_t index = static_cast<std::size_t>(channel);
    // Clears what a previous caller may have left on the channel, without running any hang-up
    // routine for them. The new ID and keys are in place before the first logon routine runs, so
    // the routines can read them.
    freeChannel(index);
    s.users[index].online = 1;
    copyTextBounded(s.accounts[index].userId, userId.c_str(), sizeof s.accounts[index].userId);
    s.keys[index] = keys;
    for (std::size_t m = 0; m < s.modules.size(); ++m) {
        if (s.modules[m]->logon == nullptr) continue;
        beginRoutine(static_cast<int16_t>(channel));
        s.modules[m]->logon();
    }
    clearOutput();
}

bool enterModule(int channel, int module) {
    HostState& s = state();
    if (!detail::validChannel(channel) || module < 0 ||
        module >= static_cast<int>(s.modules.size()))
        return false;
    UserRecord& user = s.users[static_cast<std::size_t>(channel)];
    if (user.online == 0) return false;
    // serveLine finds the module through this field, so it is set before the call. False therefore
    // has two meanings for the caller of enterModule: the entry was refused, or the module let the
    // caller go on the first empty line.
    user.moduleInEffect = static_cast<int16_t>(module);
    user.subState = 0;
    bool stays = serveLine(channel, "");
    clearOutput();
    return stays;
}

bool inputLine(int channel, std::string_view line) {
    if (!inModule(channel)) return false;
    bool stays = serveLine(channel, line);
    // Whatever text the routine left in the buffer is discarded, so it cannot show up in a later
    // call.
    clearOutput();
    return stays;
}

int moduleOf(int channel) {
    if (!detail::validChannel(channel)) return -1;
    // At the board menu this is NO_MODULE itself, so the header's promise of -1 depends on that
    // constant's value.
    return state().users[static_cast<std::size_t>(channel)].moduleInEffect;
}

void hangup(int channel) {
    if (!detail::validChannel(channel)) return;
    HostState& s = state();
    std::size_t index = static_cast<std::size_t>(channel);
    // A channel with nobody online skips the routines but is still reset. For a caller, every
    // module with a hang-up routine is called, not just the one in effect, and the channel is
    // freed only afterwards, since the routines may read the caller's records.
    if (s.users[index].online != 0) {
        for (ModuleRecord* module : s.modules) {
            if (module->hangup == nullptr) continue;
            beginRoutine(static_cast<int16_t>(channel));
            module->hangup();
        }
    }
    clearOutput();
    freeChannel(index);
}

void shutdownHost() {
    HostState& s = state();
    for (ModuleRecord* module : s.modules) {
        if (module->shutdown == nullptr) continue;
        beginRoutine(NO_CHANNEL);
        module->shutdown();
    }
    clearOutput();
    // The shutdown routines above need their libraries still loaded. The question-health writer
    // closes after the last module code has run, so outcomes queued during shutdown still get its
    // final try.
    unloadModules();
    detail::closeQuestionHealth();
    detail::closeAlternateAnswers();
}

uint64_t outputDurableAfter() {
    // With 41 noted at the start of the routine, a write that takes ticket 42 makes this return
    // 42; with no write, 41 is not greater than 41 and the result is 0.
    const keyed::WriteTicket newest = keyed::lastTicket();
    return newest > state().ticketAtRoutine ? newest : 0;
}

int64_t secondsUntilNextTimer() {
    HostState& s = state();
    if (s.timers.empty() || s.environment == nullptr) return -1;
    auto earliest = std::min_element(
        s.timers.begin(), s.timers.end(),
        [](const detail::Timer& a, const detail::Timer& b) { return a.due < b.due; });
    // An overdue timer gives 0: without the bound, one due at 100 when the clock says 101 would
    // give -1, which means that no timer is pending.
    return std::max<int64_t>(0, earliest->due - s.environment->now());
}

void runDueTimers() {
    HostState& s = state();
    if (s.environment == nullptr) return;
    int64_t now = s.environment->now();
    uint64_t scheduledBefore = s.nextTimerSequence;
    // Due timers are moved to a list of their own before any runs. A routine may then schedule
    // freely into s.timers without disturbing the loop, and a timer it sets for the current second
    // waits for the next call.
    std::vector<detail::Timer> due;
    for (auto it = s.timers.begin(); it != s.timers.end();) {
        if (it->due <= now && it->sequence < scheduledBefore) {
            due.push_back(*it);
            it = s.timers.erase(it);
        } else {
            ++it;
        }
    }
    // Timers due at 10 with sequences 7 and 3 and one due at 9 with sequence 8 run in the order 8,
    // 3, 7.
    std::sort(due.begin(), due.end(), [](const detail::Timer& a, const detail::Timer& b) {
        return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
    });
    for (const detail::Timer& timer : due) {
        beginRoutine(NO_CHANNEL);
        timer.routine();
    }
    clearOutput();
    // Told after the routines have run, so the environment's next question about the earliest
    // timer includes those they scheduled. It is told even when none was due.
    s.environment->timersChanged();
}

}  // namespace host
