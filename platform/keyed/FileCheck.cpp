// Checking a keyed file: SQLite's own integrity check, the description, and every record
// against it (length, key columns equal to the values in the blob, unique keys unique, an
// index per key).
#include "platform/keyed/KeyedFileInternal.h"

namespace keyed {
namespace {

// Problems beyond this many of one kind are counted, not listed.
constexpr int LISTED_PER_KIND = 20;

// Collects findings straight into the caller's list. The counter is shared by checkRecords and
// checkUniqueKeys, so the limit applies to both together.
struct Problems {
    std::vector<std::string>& list;
    int recordProblems = 0;

    void add(const std::string& problem) { list.push_back(problem); }
    void addForRecord(const std::string& problem) {
        if (++recordProblems <= LISTED_PER_KIND) list.push_back(problem);
    }
    // Must run after the last addForRecord: with 25 record problems, 20 are listed and this adds
    // "5 more problems with records".
    void summarise() {
        if (recordProblems > LISTED_PER_KIND)
            list.push_back(std::to_string(recordProblems - LISTED_PER_KIND) +
                           " more problems with records");
    }
};

// Runs a query and hands each row to `onRow`; false (with a problem) when SQLite fails.
template <typename OnRow>
bool eachRow(sqlite3* db, const std::string& sql, Problems& problems, OnRow onRow) {
    sqlite3_stmt* statement = nullptr;
    // When preparing fails, SQLite leaves the statement null, so there is nothing to finalize on
    // this path.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        problems.add("cannot query the file: " + std::string(sqlite3_errmsg(db)));
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) onRow(statement);
    sqlite3_finalize(statement);
    // Any code but SQLITE_DONE means the scan broke off early. Rows handed over before that have
    // already been processed, and their findings stay in the list.
    if (rc != SQLITE_DONE) {
        problems.add("cannot read the file: " + std::string(sqlite3_errmsg(db)));
        return false;
    }
    return true;
}

// SQLite answers with a single row "ok" or with a row for each fault it found, so every other text
// becomes a problem of its own.
void checkIntegrity(sqlite3* db, Problems& problems) {
    eachRow(db, "PRAGMA integrity_check", problems, [&](sqlite3_stmt* row) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        const std::string result = text ? text : "";
        if (result != "ok") problems.add("integrity: " + result);
    });
}

void checkIndexes(sqlite3* db, const FileDescription& description, Problems& problems) {
    for (std::size_t n = 0; n < description.keys.size(); ++n) {
        // The callback runs only if a row comes back, so the flag stays false when the index is
        // absent, and also when the query itself fails.
        bool present = false;
        eachRow(db,
                "SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = 'key" +
                    std::to_string(n) + "'",
                problems, [&](sqlite3_stmt*) { present = true; });
        if (!present) problems.add("key " + std::to_string(n) + " has no index");
    }
}

void checkRecords(sqlite3* db, const FileDescription& description, Problems& problems) {
    // The column order fixes the indexes used below: position is 0, data is 1 and key n is n + 2.
    std::string columns = "position, data";
    for (std::size_t n = 0; n < description.keys.size(); ++n) columns += ", " + keyColumn(n);
    eachRow(db, "SELECT " + columns + " FROM records ORDER BY position", problems,
            [&](sqlite3_stmt* row) {
                const std::string where =
                    "record at position " + std::to_string(sqlite3_column_int64(row, 0));
                const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(row, 1));
                // This test has to come before the key comparison: keyColumnMatches reads the
                // record at the key's offset, which could lie beyond the end of a short blob. The
                // return skips only this row; the scan goes on.
                if (sqlite3_column_type(row, 1) != SQLITE_BLOB ||
                    sqlite3_column_bytes(row, 1) != description.recordLength) {
                    problems.addForRecord(
                        where + ": length " + std::to_string(sqlite3_column_bytes(row, 1)) +
                        " instead of " + std::to_string(description.recordLength));
                    return;
                }
                for (std::size_t n = 0; n < description.keys.size(); ++n) {
                    if (!keyColumnMatches(sqlite3_column_value(row, static_cast<int>(n + 2)),
                                          description.keys[n], data))
                        problems.addForRecord(where + ": key " + std::to_string(n) +
                                              " column differs from the record");
                }
            });
}

// Looks for repeated values in the records themselves rather than relying on the index. Each
// repeated value gives one problem, so three records sharing a value are reported once, as "held
// by 3 records".
void checkUniqueKeys(sqlite3* db, const FileDescription& description, Problems& problems) {
    for (std::size_t n = 0; n < description.keys.size(); ++n) {
        if (description.keys[n].duplicates) continue;
        const std::string column = keyColumn(n);
        eachRow(db, "SELECT count(*) FROM records GROUP BY " + column + " HAVING count(*) > 1",
                problems, [&](sqlite3_stmt* row) {
                    problems.addForRecord(
                        "key " + std::to_string(n) + " is unique but a value is held by " +
                        std::to_string(sqlite3_column_int64(row, 0)) + " records");
                });
    }
}

}  // namespace

bool checkFile(const std::string& path, std::vector<std::string>& problemList) {
    Problems problems{problemList};
    // The result compares list sizes, so entries the caller already had in the list do not make
    // the file fail.
    const std::size_t before = problemList.size();
    std::string cause;
    sqlite3* db = openForReading(path, cause);
    if (!db) {
        problems.add("cannot open: " + cause);
        return false;
    }
    FileDescription description{};
    // Runs before the description is read, so that damage SQLite finds is reported even when the
    // description turns out to be unreadable.
    checkIntegrity(db, problems);
    if (!readDescription(db, description, cause)) {
        problems.add(cause);
    } else {
        // These checks build their index and column names from the keys, so they need a
        // description that was read successfully.
        checkIndexes(db, description, problems);
        checkRecords(db, description, problems);
        checkUniqueKeys(db, description, problems);
        problems.summarise();
    }
    sqlite3_close(db);
    return problemList.size() == before;
}

}  // namespace keyed
