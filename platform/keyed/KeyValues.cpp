// Key values: how a key's bytes in a record become the value stored in its column and bound
// in a search, so that SQLite's ordering of the column is the key's ordering.
#include <cstring>

#include "platform/keyed/KeyedFileInternal.h"

namespace keyed {
namespace {

struct KeyTypeEntry {
    KeyType type;
    const char* name;
    std::size_t fixedLength;  // 0: any length of at least 1
};

constexpr KeyTypeEntry KEY_TYPES[] = {
    {KeyType::Int16, "int16", 2},
    {KeyType::Int32, "int32", 4},
    {KeyType::Text, "text", 0},
};

const KeyTypeEntry* entryOf(KeyType type) {
    for (const auto& entry : KEY_TYPES)
        if (entry.type == type) return &entry;
    return nullptr;
}

int64_t integerValue(const KeySpec& key, const uint8_t* field) {
    if (key.type == KeyType::Int16)
        return static_cast<int16_t>(static_cast<uint16_t>(field[0] | field[1] << 8));
    const uint32_t u = static_cast<uint32_t>(field[0]) | static_cast<uint32_t>(field[1]) << 8 |
                       static_cast<uint32_t>(field[2]) << 16 |
                       static_cast<uint32_t>(field[3]) << 24;
    return static_cast<int32_t>(u);
}

// The text of a key up to its terminator (or the field's end), folded when the key says so.
// `folded` must hold key.length bytes; the result points into it or into the field.
const uint8_t* textValue(const KeySpec& key, const uint8_t* field, uint8_t* folded,
                         std::size_t& length) {
    length = strnlen(reinterpret_cast<const char*>(field), key.length);
    if (!key.foldCase) return field;
    for (std::size_t i = 0; i < length; ++i) {
        const uint8_t c = field[i];
        folded[i] = (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
    }
    return folded;
}

// Room for a folded text key without allocating for the usual short keys.
struct FoldBuffer {
    explicit FoldBuffer(std::size_t length) : heap(length > sizeof local ? length : 0) {}
    uint8_t* data() { return heap.empty() ? local : heap.data(); }
    uint8_t local[256];
    std::vector<uint8_t> heap;
};

}  // namespace

const char* keyTypeName(KeyType type) {
    const KeyTypeEntry* entry = entryOf(type);
    return entry ? entry->name : "?";
}

bool keyTypeFromName(const std::string& name, KeyType& type) {
    for (const auto& entry : KEY_TYPES) {
        if (name == entry.name) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

bool validKeySpec(const KeySpec& key, int16_t recordLength, std::string& cause) {
    const KeyTypeEntry* entry = entryOf(key.type);
    if (!entry) {
        cause = "unknown key type";
        return false;
    }
    if (entry->fixedLength != 0 && key.length != entry->fixedLength) {
        cause = std::string("a key of type ") + entry->name + " is " +
                std::to_string(entry->fixedLength) + " bytes long";
        return false;
    }
    if (key.length == 0) {
        cause = "a key must be at least 1 byte long";
        return false;
    }
    if (recordLength <= 0 || key.offset + key.length > static_cast<std::size_t>(recordLength)) {
        cause = "key at offset " + std::to_string(key.offset) + " length " +
                std::to_string(key.length) + " lies outside the record of " +
                std::to_string(recordLength) + " bytes";
        return false;
    }
    if (key.foldCase && key.type != KeyType::Text) {
        cause = "only text keys can fold case";
        return false;
    }
    return true;
}

void bindKeyValue(sqlite3_stmt* statement, int index, const KeySpec& key, const uint8_t* field) {
    if (key.type != KeyType::Text) {
        sqlite3_bind_int64(statement, index, integerValue(key, field));
        return;
    }
    FoldBuffer folded(key.length);
    std::size_t length = 0;
    const uint8_t* text = textValue(key, field, folded.data(), length);
    // SQLITE_TRANSIENT: the folded copy does not outlive this call.
    sqlite3_bind_blob(statement, index, length ? text : reinterpret_cast<const uint8_t*>(""),
                      static_cast<int>(length), key.foldCase ? SQLITE_TRANSIENT : SQLITE_STATIC);
}

bool keyColumnMatches(sqlite3_value* column, const KeySpec& key, const uint8_t* record) {
    const uint8_t* field = record + key.offset;
    if (key.type != KeyType::Text)
        return sqlite3_value_type(column) == SQLITE_INTEGER &&
               sqlite3_value_int64(column) == integerValue(key, field);
    if (sqlite3_value_type(column) != SQLITE_BLOB) return false;
    FoldBuffer folded(key.length);
    std::size_t length = 0;
    const uint8_t* text = textValue(key, field, folded.data(), length);
    const auto stored = static_cast<std::size_t>(sqlite3_value_bytes(column));
    return stored == length &&
           (length == 0 || std::memcmp(sqlite3_value_blob(column), text, length) == 0);
}

const char* keyColumnType(const KeySpec& key) {
    return key.type == KeyType::Text ? "BLOB" : "INTEGER";
}

}  // namespace keyed
