// The LD_PRELOAD library of the power-cut tests: fsync and fdatasync of the processes it is
// loaded into keep the durable image (DurableImage.h) of the folder that POWERCUT_FOLDER names,
// in POWERCUT_STATE. Those two calls are how SQLite and the board make data durable; a program
// that synced otherwise (sync_file_range, O_SYNC writes, syncfs) would look to the image as if
// it never synced, the safe side for these tests. Without the two variables, the calls are
// passed on untouched.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "tests/powercut/DurableImage.h"

namespace {

using SyncCall = int (*)(int);

// The image named by the environment, read once; null when the process is not watched.
const powercut::Image* watchedImage() {
    static const powercut::Image* image = [] {
        const char* state = std::getenv(powercut::STATE_VARIABLE);
        const char* folder = std::getenv(powercut::FOLDER_VARIABLE);
        return state && folder ? new powercut::Image{state, folder} : nullptr;
    }();
    return image;
}

SyncCall nextCall(const char* name) {
    return reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, name));
}

// The sync itself, between the image's two steps; errno is the sync's. The image's lock
// orders the syncs of all processes; this mutex those of the process's threads, where the
// thread tools (ThreadSanitizer) can see it.
int syncKeepingImage(int fd, SyncCall real) {
    const powercut::Image* image = watchedImage();
    if (image == nullptr) return real(fd);
    static std::mutex syncing;
    const std::lock_guard<std::mutex> lock(syncing);
    const int token = powercut::syncStarting(*image, fd);
    const int result = real(fd);
    const int error = errno;
    powercut::syncDone(*image, token, result == 0);
    errno = error;
    return result;
}

}  // namespace

extern "C" int fsync(int fd) {
    static const SyncCall real = nextCall("fsync");
    return syncKeepingImage(fd, real);
}

extern "C" int fdatasync(int fd) {
    static const SyncCall real = nextCall("fdatasync");
    return syncKeepingImage(fd, real);
}
