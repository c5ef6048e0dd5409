// Reading libsodium's Argon2id hash strings and checking them with libargon2 in a kept,
// wiped work area.
#include "board/accounts/Argon2Check.h"

#include <argon2.h>
#include <sodium.h>
#include <sys/mman.h>

#include <charconv>
#include <memory>
#include <vector>

namespace server {
namespace {

// Version 19 is 0x13, the one that checkArgon2id sets as ARGON2_VERSION_13, so a hash of another
// variant or version stops here and ends as OtherForm.
constexpr std::string_view PREFIX = "$argon2id$v=19$m=";
constexpr uint32_t MAX_MEMORY_KIB = 256 * 1024;  // larger costs go to libsodium
constexpr uint32_t MAX_PASSES = 64;
constexpr size_t MAX_SALT = 64;
constexpr size_t MAX_DIGEST = 64;

struct Argon2idHash {
    uint32_t memoryKiB = 0;
    uint32_t passes = 0;
    uint32_t lanes = 0;
    std::vector<uint8_t> salt;
    std::vector<uint8_t> digest;
};

// Reads "<number><end>" at the front of `text`, then drops both.
bool takeNumber(std::string_view& text, char end, uint32_t& value) {
    // Reading an unsigned type, from_chars takes no sign or leading space and reports overflow, so
    // "-1" and "5000000000" both fail. The end of the text is tested before *stop is read, as a
    // view need not end in a zero byte. From "65536,t=2" with ',' the value is 65536 and "t=2" is
    // left.
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || stop == text.data() + text.size() || *stop != end) return false;
    text.remove_prefix(static_cast<size_t>(stop - text.data()) + 1);
    return true;
}

bool takeExact(std::string_view& text, std::string_view expected) {
    if (!text.starts_with(expected)) return false;
    text.remove_prefix(expected.size());
    return true;
}

bool decodeBase64(std::string_view text, size_t most, std::vector<uint8_t>& bytes) {
    // The buffer starts at the largest size allowed, so longer data makes the decoder fail rather
    // than grow it; it is cut to the decoded length afterwards.
    bytes.resize(most);
    size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first foreign character without failing, so the
    // comparison with the end of the text is what refuses trailing characters.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          &end, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
        end != text.data() + text.size()) {
        return false;
    }
    bytes.resize(length);
    return true;
}

bool readHash(std::string_view text, Argon2idHash& hash) {
    if (!takeExact(text, PREFIX) || !takeNumber(text, ',', hash.memoryKiB) ||
        !takeExact(text, "t=") || !takeNumber(text, ',', hash.passes) || !takeExact(text, "p=") ||
        !takeNumber(text, '$', hash.lanes)) {
        return false;
    }
    const size_t split = text.find('$');
    if (split == std::string_view::npos) return false;
    // The limits come last and give the same false as a malformed text, so both reach the caller
    // as OtherForm. They are inclusive: 262144 KiB is still checked here, 262145 is not.
    return decodeBase64(text.substr(0, split), MAX_SALT, hash.salt) &&
           decodeBase64(text.substr(split + 1), MAX_DIGEST, hash.digest) &&
           hash.salt.size() >= ARGON2_MIN_SALT_LENGTH && hash.digest.size() >= ARGON2_MIN_OUTLEN &&
           hash.lanes == 1 && hash.memoryKiB <= MAX_MEMORY_KIB && hash.passes >= 1 &&
           hash.passes <= MAX_PASSES;
}

// The calling thread's work area, kept between checks and wiped after each. It is asked for in
// huge pages where the system gives them: Argon2's reads jump all over its 64 MiB, and with
// small pages most of them miss the TLB.
constexpr size_t HUGE_PAGE = 2 * 1024 * 1024;

struct WorkArea {
    void* memory = nullptr;
    size_t size = 0;
    ~WorkArea() { release(); }
    // Leaves the area empty, so it can be called again, and the destructor can follow it at thread
    // exit without unmapping twice.
    void release() {
        if (memory) munmap(memory, size);
        memory = nullptr;
        size = 0;
    }
};

thread_local WorkArea workArea;

// libargon2 calls this for its memory. An area that is large enough is lent again; a smaller one
// is unmapped before the larger is mapped, so the two never exist together. After a failed mmap
// the area stays empty and the next check tries again.
int lendWorkArea(uint8_t** memory, size_t bytes) {
    if (workArea.size < bytes) {
        workArea.release();
        // Rounds up to whole huge pages: 67108864 bytes (64 MiB) is exactly 32 of them, and one
        // byte more would make 33.
        const size_t size = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        void* mapped =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return ARGON2_MEMORY_ALLOCATION_ERROR;
        madvise(mapped, size, MADV_HUGEPAGE);
        workArea.memory = mapped;
        workArea.size = size;
    }
    *memory = static_cast<uint8_t*>(workArea.memory);
    return ARGON2_OK;
}

// libargon2 calls this where it would free its memory. Only the contents go; the mapping stays
// with the thread for the next check.
void takeWorkAreaBack(uint8_t* memory, size_t bytes) {
    sodium_memzero(memory, bytes);
}

}  // namespace

Argon2Check checkArgon2id(const std::string& encoded, std::string_view password) {
    Argon2idHash hash;
    if (!readHash(encoded, hash)) return Argon2Check::OtherForm;
    // The output must be as long as the stored digest, because Argon2 mixes the length into its
    // result.
    std::vector<uint8_t> out(hash.digest.size());
    argon2_context context{};
    context.out = out.data();
    context.outlen = static_cast<uint32_t>(out.size());
    context.pwd = reinterpret_cast<uint8_t*>(const_cast<char*>(password.data()));
    context.pwdlen = static_cast<uint32_t>(password.size());
    context.salt = hash.salt.data();
    context.saltlen = static_cast<uint32_t>(hash.salt.size());
    context.t_cost = hash.passes;
    context.m_cost = hash.memoryKiB;
    context.lanes = hash.lanes;
    context.threads = 1;
    context.version = ARGON2_VERSION_13;
    context.allocate_cbk = &lendWorkArea;
    context.free_cbk = &takeWorkAreaBack;
    // The default flags do not ask libargon2 to clear the password, which is why casting away its
    // const above does no harm to the caller's text.
    context.flags = ARGON2_DEFAULT_FLAGS;
    const int result =
        argon2_verify_ctx(&context, reinterpret_cast<const char*>(hash.digest.data()), Argon2_id);
    sodium_memzero(out.data(), out.size());
    // Each error counts as NoMatch, including a work area that could not be mapped.
    return result == ARGON2_OK ? Argon2Check::Match : Argon2Check::NoMatch;
}

void releaseArgon2WorkArea() {
    workArea.release();
}

}  // namespace server
