// A simulated disk that keeps only what was synced: the durable image of one folder, as a power
// cut would leave it. The image holds, for every file of the folder, its content as of its last
// completed sync (fsync or fdatasync), and the folder's entries (name, file, mode) as of the
// folder's last completed sync; everything written since is what a power cut takes.
//
// The LD_PRELOAD library (SyncInterposer.cpp) calls syncStarting/syncDone around each sync of
// the processes it is loaded into; the test takes a baseline before it starts them (everything
// on disk counts as synced) and, after killing them, calls cut(), which puts the folder back
// to its durable image. The image lives in a state folder of its own, beside the watched folder
// and never inside it; syncs of several processes and threads are taken one at a time (a lock
// file there), so the image always shows one sync completed after another.
#pragma once

#include <string>

namespace powercut {

// The environment variables that name the two folders to the library.
inline constexpr const char* STATE_VARIABLE = "POWERCUT_STATE";
inline constexpr const char* FOLDER_VARIABLE = "POWERCUT_FOLDER";

struct Image {
    std::string state;   // where the image is kept; exists
    std::string folder;  // the folder whose files and entries the image keeps
};

// A sync of `fd` is about to run: when it is the watched folder or a file in it, what the sync
// will make durable is put aside (the image's lock is held until syncDone). Returns a token for
// syncDone; 0 when the sync concerns nothing watched.
int syncStarting(const Image& image, int fd);
// The sync has ended: a successful one makes what was put aside part of the image.
void syncDone(const Image& image, int token, bool synced);

// Everything in the folder now counts as synced: its files' contents and its entries.
bool takeBaseline(const Image& image, std::string& cause);

// The power cut: the folder's entries and files become what the image holds (an entry whose
// file was never synced: an empty file); whatever else is in it goes. Call it once no process
// writes the folder any more.
bool cut(const Image& image, std::string& cause);

}  // namespace powercut
