// A question-health file that SQLite finds full, for tests of how the host's writer lives
// with a file that refuses its rows, without root or a small filesystem: SQLite calls an
// automatic extension for every connection the process opens, which catches the connections to
// the health file; fill() caps their pages at what the file holds now (PRAGMA max_page_count),
// so a write that needs one page more fails as on a full disk ("database or disk is full"),
// and makeRoom() lifts the cap on the same connections.
//
// Only connections that may write are caught. fill() and makeRoom() reach every one caught
// since the object was made, so a test calls them only while those are open (the writer's:
// the host keeps its connection until it stops) and reads the file read-only meanwhile.
#pragma once

#include <sqlite3.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/host/QuestionHealth.h"

namespace testsupport {

class FullHealthFile {
public:
    FullHealthFile() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&catchConnection)); }
    ~FullHealthFile() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&catchConnection));
        std::lock_guard<std::mutex> lock(caught().mutex);
        caught().connections.clear();
        caught().full = false;
    }
    FullHealthFile(const FullHealthFile&) = delete;
    FullHealthFile& operator=(const FullHealthFile&) = delete;

    // From now on the health file's connections, open and new, cannot grow the file.
    void fill() { setFull(true); }
    // The cap goes: the next write that needs pages gets them.
    void makeRoom() { setFull(false); }

private:
    struct Caught {
        std::mutex mutex;
        std::vector<sqlite3*> connections;
        bool full = false;
    };
    static Caught& caught() {
        static Caught instance;
        return instance;
    }

    static void cap(sqlite3* db, bool full) {
        // max_page_count never goes below the pages the file has, so 1 means "as it is now".
        sqlite3_exec(db, full ? "PRAGMA max_page_count = 1" : "PRAGMA max_page_count = 2147483646",
                     nullptr, nullptr, nullptr);
    }

    // SQLite is called outside the mutex: it holds a connection's own mutex while it calls
    // catchConnection, which takes this one.
    static void setFull(bool full) {
        std::vector<sqlite3*> connections;
        {
            std::lock_guard<std::mutex> lock(caught().mutex);
            caught().full = full;
            connections = caught().connections;
        }
        for (sqlite3* db : connections) cap(db, full);
    }

    static int catchConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
        const char* name = sqlite3_db_filename(db, "main");
        const std::string file = name != nullptr ? name : "";
        const std::string wanted = health::HEALTH_FILE_NAME;
        if (file.size() < wanted.size() ||
            file.compare(file.size() - wanted.size(), wanted.size(), wanted) != 0)
            return SQLITE_OK;
        if (sqlite3_db_readonly(db, "main") == 1) return SQLITE_OK;
        bool full;
        {
            std::lock_guard<std::mutex> lock(caught().mutex);
            caught().connections.push_back(db);
            full = caught().full;
        }
        if (full) cap(db, true);
        return SQLITE_OK;
    }
};

}  // namespace testsupport
