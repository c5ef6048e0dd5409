// The login desk: account look-ups, throttles and limits on the loop, Argon2id work on the
// workers.
#include "board/accounts/LoginDesk.h"

#include "board/CallerTexts.h"
#include "board/accounts/SecretWipe.h"
#include "board/loop/Asio.h"
#include "board/loop/EventLog.h"

#include <algorithm>
#include <cctype>

namespace server {
namespace {

// Makes the key under which a user-ID's failures are counted, so that "Bob" and "BOB" share one
// count. Every use of accountFailures_ and slowedChecks_ must go through it.
std::string folded(const std::string& userId) {
    std::string key = userId;
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

}  // namespace

// The initialisers read board_, not the parameter, which has already been moved from. board_
// therefore has to stay declared ahead of the members built from its settings.
LoginDesk::LoginDesk(Board board)
    : board_(std::move(board)),
      addressFailures_(board_.config.failedLoginsPerAddress, board_.config.failedLoginWindowSeconds,
                       board_.config.throttleSeconds),
      accountFailures_(board_.config.failedLoginsPerAccount, board_.config.failedLoginWindowSeconds,
                       board_.config.throttleSeconds),
      signups_(board_.config.signupsPerAddressPerHour, board_.config.signupsPerMinute),
      slowedChecks_(board_.clock, std::chrono::seconds(board_.config.slowLoginSeconds),
                    [this](const std::string& address) {
                        return addressFailures_.failuresWithin(address, now()) == 0;
                    }) {}

LoginDesk::~LoginDesk() = default;

int64_t LoginDesk::now() const {
    return board_.clock.epochSeconds();
}

bool LoginDesk::throttled(const std::string& address) {
    return !addressFailures_.allowed(address, now());
}

void LoginDesk::logRefused(const std::string& address, const std::string& what,
                           const std::string& why) {
    board_.callLog.note(address, what + " refused (" + why + ")",
                        what + " refused from " + address + ": " + why);
}

int LoginDesk::checkPassword(const std::string& address, const std::string& userId,
                             std::string password, CheckDone done) {
    const int64_t at = now();
    const std::string account = folded(userId);
    // Read before this check is charged below, so the check that reaches the limit is not itself
    // slowed: with a limit of 5, the fifth runs at once and the sixth is slowed.
    const bool slowed = !accountFailures_.allowed(account, at) || slowedChecks_.holds(account);
    // Charged before the outcome is known, so checks in flight from many addresses already count;
    // a right password erases the charge in verify.
    accountFailures_.failed(account, at);
    Check check{address, userId, std::move(password), std::move(done)};
    if (!slowed) {
        admit(std::move(check));
        return 0;
    }
    // Every outcome passes through this wrapper, a Throttled one included, so finished is called
    // for the user-ID even when no password was checked.
    check.done = [this, account, done = std::move(check.done)](
                     Verdict verdict, const std::optional<Account>& found) {
        done(verdict, found);
        slowedChecks_.finished(account);
    };
    const int wait = slowedChecks_.enqueue(
        account, address, [this, check = std::move(check)]() mutable { admit(std::move(check)); });
    logEvent("login of user " + logSafe(userId) + " from " + address + " slowed by " +
             std::to_string(wait) + " s: many failed logins");
    return wait;
}

// The check joins its address's waiting checks, which run as far as the address has failures
// left beyond its running checks.
void LoginDesk::admit(Check check) {
    // Copied first, because the move on the next line takes the check's own string.
    const std::string address = check.address;
    checks_[address].waiting.push_back(std::move(check));
    startWaiting(address);
}

void LoginDesk::verify(Check check) {
    std::optional<Account> account = board_.accounts.find(check.userId);
    // An unknown user-ID is checked against a dummy hash, so it costs the same work as a wrong
    // password.
    std::string hash = account ? account->passwordHash : dummyHash();
    offLoop(
        check.address,
        [hash = std::move(hash), password = std::move(check.password)]() mutable {
            const bool match = verifyPassword(hash, password);
            wipe(password);
            return match;
        },
        [this, address = check.address, account = std::move(account),
         done = std::move(check.done)](bool match) {
            // The account test keeps a match with the dummy hash from counting as a login.
            const bool right = match && account;
            if (right) {
                addressFailures_.succeeded(address);
                accountFailures_.succeeded(folded(account->userId));
            } else {
                addressFailures_.failed(address, now());
            }
            // The failure is recorded before the running slot is given back, and both before
            // startWaiting works out what is left. The callback may start another check and so
            // change checks_, which is why startWaiting looks the address up afresh.
            --checks_[address].running;
            done(right ? Verdict::Right : Verdict::Wrong, account);
            startWaiting(address);
        });
}

// Starts the address's waiting checks that now may run, answers them all (from the loop) when
// the address has been refused meanwhile, and forgets an address with nothing running or
// waiting.
void LoginDesk::startWaiting(const std::string& address) {
    auto found = checks_.find(address);
    if (found == checks_.end()) return;
    AddressChecks& checks = found->second;
    while (!checks.waiting.empty()) {
        // Tested before the count below, because reaching the limit clears the failure list: a
        // refused address would otherwise seem to have its full allowance.
        if (throttled(address)) {
            Check refused = std::move(checks.waiting.front());
            checks.waiting.pop_front();
            wipe(refused.password);
            // Posted rather than called, since a callback that starts another check would re-enter
            // this method and could erase the entry that checks refers to.
            asio::post(board_.io, [done = std::move(refused.done)] {
                done(Verdict::Throttled, std::nullopt);
            });
            continue;
        }
        // With a limit of 5, 2 failures and 1 check running, 2 are left: two more start, then the
        // loop stops. With none running at least 1 is left, so a waiting check always has a
        // running one whose end will wake it.
        const int left = addressFailures_.maxFailures() -
                         addressFailures_.failuresWithin(address, now()) - checks.running;
        if (left <= 0) break;
        Check next = std::move(checks.waiting.front());
        checks.waiting.pop_front();
        ++checks.running;
        verify(std::move(next));
    }
    if (checks.running == 0 && checks.waiting.empty()) checks_.erase(address);
}

std::optional<Account> LoginDesk::account(const std::string& userId) {
    return board_.accounts.find(userId);
}

bool LoginDesk::userOnline(const std::string& userId) const {
    return board_.userOnline(userId);
}

void LoginDesk::loggedOn(const std::string& userId) {
    board_.accounts.recordLogon(userId, now());
}

bool LoginDesk::signupEnabled() const {
    return board_.config.signupEnabled;
}

std::string LoginDesk::signupRefusal(const std::string& address) {
    switch (signups_.check(address, now())) {
    case SignupLimit::Verdict::Allowed:
        return "";
    case SignupLimit::Verdict::AddressFull:
        return callerText(CallerText::SignupsFromAddress);
    case SignupLimit::Verdict::BoardFull:
        return callerText(CallerText::SignupsOnBoard);
    }
    return "";
}

// True only for the moment: another caller can take the name while the hash is being made, so
// finishSignup's result still decides.
bool LoginDesk::userIdTaken(const std::string& userId) {
    return board_.accounts.find(userId).has_value();
}

void LoginDesk::startSignup(const std::string& address, std::string password,
                            std::function<void(std::string)> done) {
    // Counted before the hashing, so signups begun together see each other. The limits are not
    // tested here; signupRefusal has to be asked first.
    signups_.note(address, now());
    offLoop(
        address,
        [password = std::move(password)]() mutable {
            std::string hash = hashPassword(password);
            wipe(password);
            return hash;
        },
        std::move(done));
}

bool LoginDesk::finishSignup(const std::string& userId, const std::string& hash,
                             std::string& cause) {
    // Set in advance because an empty hash skips create, which then cannot give a cause.
    cause = "the password could not be stored";
    if (hash.empty() || !board_.accounts.create(userId, hash, {}, cause)) return false;
    board_.accounts.recordLogon(userId, now());
    return true;
}

}  // namespace server
