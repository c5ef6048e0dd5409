// Keyed record files: files of fixed-length records with numbered keys, navigated the way a
// classic record manager does (a current file, a current record and a current key path per
// file). Each file is one SQLite database; see docs/architecture.md.
//
// All operations except open, select, restore and close act on the current file. Failures
// other than "no record qualifies" go to the failure handler (setFailureHandler); the
// production handlers end the program. If a handler returns (tests do that), the operation
// returns its failure value and lastStatus() tells the status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace keyed {

// Operation codes and status numbers of the classic record manager.
inline constexpr int16_t OP_GET_EQUAL = 5;
inline constexpr int16_t OP_GET_NEXT = 6;
inline constexpr int16_t OP_GET_PREVIOUS = 7;
inline constexpr int16_t OP_GET_FIRST = 12;
inline constexpr int16_t OP_GET_LAST = 13;
inline constexpr int16_t OP_KEY_ONLY =
    50;  // added to a Get operation: position without reading data

inline constexpr int16_t STATUS_OK = 0;
inline constexpr int16_t STATUS_INVALID_OPERATION = 1;
inline constexpr int16_t STATUS_IO_ERROR = 2;
inline constexpr int16_t STATUS_FILE_NOT_OPEN = 3;
inline constexpr int16_t STATUS_KEY_NOT_FOUND = 4;
inline constexpr int16_t STATUS_DUPLICATE_KEY = 5;
inline constexpr int16_t STATUS_INVALID_KEY_NUMBER = 6;
inline constexpr int16_t STATUS_INVALID_POSITIONING = 8;
inline constexpr int16_t STATUS_END_OF_FILE = 9;
inline constexpr int16_t STATUS_FILE_NOT_FOUND = 12;
inline constexpr int16_t STATUS_DISK_FULL = 18;
inline constexpr int16_t STATUS_BAD_RECORD_LENGTH = 22;
inline constexpr int16_t STATUS_NOT_A_KEYED_FILE = 30;

// The layout's format number, kept in a keyed file's SQLite user_version: files made before it
// was kept have 0, which is the same layout as 1. A file of a higher number, made by a later
// version of the layer, is refused rather than misread.
inline constexpr int32_t KEYED_FILE_FORMAT = 1;

enum class KeyType : uint8_t {
    Int16,  // signed 16-bit little-endian integer
    Int32,  // signed 32-bit little-endian integer
    Text,   // NUL-terminated text in a field of `length` bytes, compared up to the terminator
};

// One key of a file: where its value lies in the record and how it is compared.
struct KeySpec {
    std::size_t offset;  // byte offset of the key field in the record
    std::size_t length;  // length of the key field in bytes (2 for Int16, 4 for Int32)
    KeyType type;
    bool
        duplicates;  // true: several records may share a value, ordered among themselves by position
    bool foldCase;   // Text only: compare without regard to letter case
};

struct KeyedFileHandle;              // an open file; owned by the layer until close
using KeyedFile = KeyedFileHandle*;  // null means "no file"

// Called with the operation name ("OPEN", "OBTAIN", "INSERT", "UPDATE", "CLOSE"),
// the status number and the file name. The default handler prints a line on standard error
// and exits with status 1; setFailureHandler(nullptr) puts it back.
using FailureHandler = void (*)(const char* operation, int16_t status, const char* fileName);
void setFailureHandler(FailureHandler handler);

// Opens an existing keyed file and makes it current. Returns null with lastStatus()
// STATUS_FILE_NOT_FOUND when the file does not exist (no handler call); every other failure
// (not a keyed file, a record length other than recordLength) goes to the handler.
KeyedFile open(const char* fileName, int16_t recordLength);

// Makes a file current, remembering the file current before (ten deep: older ones are
// forgotten). restore() returns to the file current before; with nothing older it keeps the
// oldest. Neither ever fails; select(null) is ignored.
void select(KeyedFile file);
void restore();

// Reads a record of the current file into `record` by `operation` (Get Equal, Next, Previous,
// First, Last) on key `keyNumber`, which then becomes the file's current key path. `keyValue`
// holds the key in record form (little-endian integer, or NUL-terminated text) and is used by
// Get Equal only. Returns 1 with the record read; 0 when no record qualifies (status 4 or 9),
// the record unchanged. Get Next and Get Previous step from the current record; with no
// current record they return 0 with status 8 and no handler call. An operation plus
// OP_KEY_ONLY positions without reading (`record` may then be null). Text keys compare byte
// by byte as unsigned values; foldCase keys compare with ASCII letters folded to upper case.
int16_t obtain(void* record, const void* keyValue, int16_t keyNumber, int16_t operation);

// Like obtain, without reading data: `operation` is a Get operation plus OP_KEY_ONLY, taken on
// the current key path from the current position (key 0 until an operation names another).
// Returns 1 when a record qualifies (it becomes the current record), else 0 (status 9 at the
// end of the key, 8 with no current record). Get Equal needs a key value: use obtain.
int16_t query(int16_t operation);

// The physical position of the current record (0 when there is none) and a direct read at a
// position, which makes `keyNumber` the current key path. getAtPosition returns 1, or 0 when
// no record has that position (status 8, no handler call). A file that has no current record
// has position 0.
int32_t currentPosition();
int16_t getAtPosition(void* record, int32_t position, int16_t keyNumber);

// Adds a record (which becomes current) / rewrites the current record. Each is one committed
// transaction, unless a transaction of the caller's is open (beginTransaction below). Return 1, or 0 after the handler has been told, the file unchanged: duplicate
// key status 5; update with no current record status 8; a write the system refused status 18
// (no space left) or 2 (an I/O error, a read-only file), with the cause in lastFailureCause().
// Once there is room again the next write succeeds.
int16_t insert(const void* record);
int16_t update(const void* record);

// Transactions on the current file: between beginTransaction and endTransaction its inserts
// and updates are kept together and made durable at once by endTransaction (committed, and the
// WAL synced, so that they survive a power loss once it returns); abortTransaction,
// a close, or a process that ends before endTransaction leaves the file as it was before
// beginTransaction. Begin takes the file's write lock (waiting up to 5 s for another process's
// write, as a write does), so nobody else writes the file until the end; others still read it
// as it was. One transaction per file at a time. Begin and end return 1, or 0 after the handler
// has been told: status 1 for a begin inside a transaction or an end outside one, 18 or 2 for
// a refusal of the system (then the transaction is abandoned: the file is as it was; only a
// sync that the system refuses after the commit ends with status 2 and the writes in the
// file, not known to survive a power loss). A write that fails inside a transaction may have
// abandoned it too: abort it. Abort never fails.
int16_t beginTransaction();
int16_t endTransaction();
void abortTransaction();

// Closes a file once its commits are synced (a sync the system refuses goes to the handler
// as CLOSE with status 2); a null handle is ignored. Selections of the closed file are dropped.
void close(KeyedFile file);

// The status of the last operation.
int16_t lastStatus();

// The cause of the last failure in words, as the system or SQLite gave it ("No space left on
// device", "disk I/O error: Input/output error"); empty when the failure has no such cause
// (a duplicate key, no current record) and after an operation that succeeded.
const char* lastFailureCause();

// --- For the tools (keyfile, tests): creation, description and checks. ----------------------

struct FileDescription {
    int16_t recordLength;
    std::vector<KeySpec> keys;
    int64_t recordCount;
};

// The name of a key type in the file description and in keyfile's key specs ("int16", "int32",
// "text"); keyTypeFromName returns false for any other name.
const char* keyTypeName(KeyType type);
bool keyTypeFromName(const std::string& name, KeyType& type);

// Checks a key description against a record length; false with a reason in `cause`.
bool validKeySpec(const KeySpec& key, int16_t recordLength, std::string& cause);

// Creates a new, empty keyed file. Refuses an existing file. Returns false with a reason in
// `cause`; never leaves a half-made file behind.
bool createFile(const std::string& path, int16_t recordLength, const std::vector<KeySpec>& keys,
                std::string& cause);

// False, with the reason in `cause`, for a file that a later version of the layer made (its
// format number above KEYED_FILE_FORMAT); true for every other, also one that is missing or
// cannot be read, which opening it reports.
bool readableFormat(const std::string& path, std::string& cause);

// Reads the description of a file without opening it for records.
bool describeFile(const std::string& path, FileDescription& description, std::string& cause);

// Checks a file: SQLite integrity, record lengths, every key column equal to the value in its
// record, unique keys unique. Returns true when all hold; otherwise each problem in `problems`.
bool checkFile(const std::string& path, std::vector<std::string>& problems);

}  // namespace keyed
