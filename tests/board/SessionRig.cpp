// The in-process board of the session tests.
#include "SessionRig.h"

#include "platform/host/HostCore.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace servertest {
namespace {

const char TSTMOD_MCV[] =
    "1 TIMER  num 0 60 {5}\n"
    "2 SYSKEY text {Sysop}\n"
    "10 ECHO  msg {[echo %d:%s]}\n";

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// The order matters: the module's files are written and the current directory moved to the
// temporary folder before the database and the module are opened. The host is started before the
// module is loaded, and the switchboard comes last. A failed open or load throws with its cause.
SessionRig::SessionRig(std::function<void(server::BoardConfig&)> configure,
                       const std::string& moduleName, server::AccountCommits commits) {
    config_.inputLinesPerSecond = 0;  // the rig types with the clock standing still
    // Runs after the rig's own default, so a test can turn the input pace back on.
    if (configure) configure(config_);
    previousFolder_ = std::filesystem::current_path().string();
    writeFile(folder_.path("TSTMOD.MCV"), TSTMOD_MCV);
    writeFile(folder_.path("TSTMOD.MDF"), "Name: " + moduleName + "\n");
    std::filesystem::current_path(folder_.root());
    std::string cause;
    // A relative name, so the database lands in the temporary folder made current above.
    if (!accounts_.open("accounts.db", cause, true, commits)) throw std::runtime_error(cause);
    host::startHost(config_.channels, environment_);
    if (host::loadModule(TSTMOD_PATH, cause) < 0) throw std::runtime_error(cause);
    switchboard_ =
        std::make_unique<server::Switchboard>(io_, clock_, config_, accounts_, environment_);
}

SessionRig::~SessionRig() {
    // A test may have stopped the board itself; a second stop is not asked for.
    if (!switchboard_->stopping()) {
        switchboard_->stop("test over");
        settle();
    }
    switchboard_.reset();
    host::shutdownHost();
    // Leaves the temporary folder before folder_, a member, is destroyed after this body.
    std::filesystem::current_path(previousFolder_);
}

std::shared_ptr<TestConnection> SessionRig::call(const std::string& address,
                                                 server::TerminalInfo terminal) {
    auto caller = std::make_shared<TestConnection>(io_, address, std::move(terminal));
    switchboard_->seat(caller);
    settle();
    return caller;
}

void SessionRig::typeLine(TestConnection& caller, std::string_view text) {
    caller.typeLine(text);
    settle();
}

bool SessionRig::login(TestConnection& caller, const std::string& userId,
                       const std::string& password) {
    typeLine(caller, userId);
    typeLine(caller, password);
    return screenText(caller.received()).ends_with(RIG_MENU_PROMPT);
}

// run() returns when no work is left and leaves the context stopped, so each round needs
// restart(). Advancing by zero rings alarms already due; their handlers may post new work, hence
// another round until none rang.
void SessionRig::settle() {
    do {
        io_.restart();
        io_.run();
    } while (clock_.advance({}) > 0);
}

void SessionRig::advance(server::Clock::Duration step) {
    clock_.advance(step);
    settle();
}

void SessionRig::addAccount(const std::string& userId, const std::string& password,
                            const std::vector<std::string>& keys) {
    std::string cause;
    if (!accounts_.create(userId, server::hashPassword(password), keys, cause)) {
        throw std::runtime_error(cause);
    }
}

// For example, "\x1b[1;31mHi\r\n" gives "Hi\n". A lone CR also becomes "\n", and a sequence cut
// off at the end drops the rest.
std::string screenText(std::string_view bytes) {
    std::string text;
    for (size_t at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (c == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
            at += 2;
            while (at < bytes.size() && !(bytes[at] >= '@' && bytes[at] <= '~')) ++at;
            // `at` stands on the sequence's final byte, such as 'm'; the loop's ++at steps past
            // it.
            continue;
        }
        if (c == '\r') {
            if (at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
            text += '\n';
            continue;
        }
        text += c;
    }
    return text;
}

}  // namespace servertest
