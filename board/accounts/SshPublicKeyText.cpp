// Authorized-key lines, accepted kinds of key and fingerprints, all through libssh's key API.
#include "board/accounts/SshPublicKeyText.h"

#include <libssh/libssh.h>
#include <sodium.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace server {
namespace {

struct KeyFree {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
using KeyHolder = std::unique_ptr<ssh_key_struct, KeyFree>;

struct AcceptedKind {
    ssh_keytypes_e type;
    const char* shown;
};

const AcceptedKind ACCEPTED_KINDS[] = {
    {SSH_KEYTYPE_ED25519, "ED25519"},
    {SSH_KEYTYPE_ECDSA_P256, "ECDSA P-256"},
    {SSH_KEYTYPE_ECDSA_P384, "ECDSA P-384"},
    {SSH_KEYTYPE_ECDSA_P521, "ECDSA P-521"},
    {SSH_KEYTYPE_RSA, "RSA"},
};

const AcceptedKind* acceptedKind(ssh_keytypes_e type) {
    for (const AcceptedKind& kind : ACCEPTED_KINDS) {
        if (kind.type == type) return &kind;
    }
    return nullptr;
}

KeyHolder importKey(const SshPublicKey& key) {
    ssh_key imported = nullptr;
    const ssh_keytypes_e type = ssh_key_type_from_name(key.type.c_str());
    if (type == SSH_KEYTYPE_UNKNOWN ||
        ssh_pki_import_pubkey_base64(key.blob.c_str(), type, &imported) != SSH_OK) {
        return nullptr;
    }
    return KeyHolder(imported);
}

// The bits of an RSA modulus, from the key blob libssh wrote: libssh 0.10 offers no call for
// the size of a key. The blob is three length-prefixed fields: type name, exponent, modulus.
int rsaModulusBits(const std::string& blob) {
    std::vector<unsigned char> bytes(blob.size());
    size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), blob.data(), blob.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return 0;
    }
    size_t at = 0;
    auto field = [&](size_t& size) {
        if (length - at < 4) return false;
        size = (size_t{bytes[at]} << 24) | (size_t{bytes[at + 1]} << 16) |
               (size_t{bytes[at + 2]} << 8) | size_t{bytes[at + 3]};
        at += 4;
        if (length - at < size) return false;
        return true;
    };
    size_t size = 0;
    for (int skipped = 0; skipped < 2; ++skipped) {
        if (!field(size)) return 0;
        at += size;
    }
    if (!field(size)) return 0;
    while (size > 0 && bytes[at] == 0) {  // an mpint's leading zero keeps it positive
        ++at;
        --size;
    }
    if (size == 0) return 0;
    int bits = static_cast<int>(size - 1) * 8;
    for (unsigned top = bytes[at]; top != 0; top >>= 1) ++bits;
    return bits;
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view nextWord(std::string_view& text) {
    size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    size_t end = start;
    while (end < text.size() && !blank(text[end])) ++end;
    const std::string_view word = text.substr(start, end - start);
    text.remove_prefix(end);
    return word;
}

// The comment as shown in listings: blanks around it dropped, control and non-ASCII bytes
// replaced by '?', at most SSH_KEY_COMMENT_MAX characters.
std::string cleanComment(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::string comment;
    for (char c : text.substr(0, SSH_KEY_COMMENT_MAX)) {
        const auto byte = static_cast<unsigned char>(c);
        comment += byte >= 32 && byte < 127 ? c : '?';
    }
    return comment;
}

}  // namespace

bool exportPublicKey(ssh_key key, SshPublicKey& out) {
    char* blob = nullptr;
    if (key == nullptr || ssh_pki_export_pubkey_base64(key, &blob) != SSH_OK) return false;
    out.blob = blob;
    ssh_string_free_char(blob);
    const char* type = ssh_key_type_to_char(ssh_key_type(key));
    out.type = type ? type : "";
    return !out.type.empty();
}

bool parseAuthorizedKey(std::string_view line, SshPublicKey& key, std::string& why) {
    std::string_view rest = line;
    const std::string typeName(nextWord(rest));
    const std::string blob(nextWord(rest));
    if (typeName.empty() || blob.empty()) {
        why = "give a public key line such as \"ssh-ed25519 AAAA... alice@home\"";
        return false;
    }
    const ssh_keytypes_e type = ssh_key_type_from_name(typeName.c_str());
    const AcceptedKind* kind = acceptedKind(type);
    if (kind == nullptr) {
        why = typeName + " keys are not accepted (Ed25519, ECDSA and RSA keys are)";
        if (line.find("PRIVATE KEY") != std::string_view::npos) {
            why = "that is a private key; give the public key (the .pub file)";
        }
        return false;
    }
    ssh_key imported = nullptr;
    if (ssh_pki_import_pubkey_base64(blob.c_str(), type, &imported) != SSH_OK) {
        why = "the key text is damaged or is not a " + typeName + " key";
        return false;
    }
    KeyHolder holder(imported);
    SshPublicKey parsed;
    if (!exportPublicKey(imported, parsed) || ssh_key_type(imported) != type) {
        why = "the key text is damaged or is not a " + typeName + " key";
        return false;
    }
    if (type == SSH_KEYTYPE_RSA) {
        const int bits = rsaModulusBits(parsed.blob);
        if (bits < SSH_RSA_MIN_BITS) {
            why = "RSA keys need " + std::to_string(SSH_RSA_MIN_BITS) +
                  " bits or more (this one has " + std::to_string(bits) + ")";
            return false;
        }
    }
    parsed.comment = cleanComment(rest);
    key = std::move(parsed);
    return true;
}

std::string keyFingerprint(ssh_key key) {
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (key == nullptr ||
        ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) {
        return "";
    }
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    ssh_clean_pubkey_hash(&hash);
    if (text == nullptr) return "";
    std::string fingerprint = text;
    ssh_string_free_char(text);
    return fingerprint;
}

std::string keyFingerprint(const SshPublicKey& key) {
    KeyHolder imported = importKey(key);
    return imported ? keyFingerprint(imported.get()) : "";
}

std::string keyKind(const SshPublicKey& key) {
    const AcceptedKind* kind = acceptedKind(ssh_key_type_from_name(key.type.c_str()));
    if (kind == nullptr) return key.type;
    if (kind->type == SSH_KEYTYPE_RSA) {
        return std::string(kind->shown) + " " + std::to_string(rsaModulusBits(key.blob)) + " bits";
    }
    return kind->shown;
}

}  // namespace server
