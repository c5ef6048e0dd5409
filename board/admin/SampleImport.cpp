// Running QZLOAD for the sample sets: posix_spawn with an argument vector and the data
// directory as its working folder, since QZLOAD writes its failure report there.
#include "board/admin/SampleImport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace server {

const std::vector<SampleSet>& sampleSets() {
    static const std::vector<SampleSet> sets = {
        {"general.txt", 0}, {"science.txt", 1},   {"geography.txt", 2},
        {"history.txt", 3}, {"computing.txt", 4},
    };
    return sets;
}

int runProgram(const std::vector<std::string>& arguments, const std::string& workingFolder,
               const std::string& outputPath, std::string& cause) {
    // The pointers borrow the strings' own storage, so `arguments` must stay unchanged until the
    // spawn; the list ends with the null pointer that exec expects.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Duplicating the descriptor, not opening the file twice, lets output and errors share one
    // open file and land in the order written.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The actions run in the order added: a relative `outputPath` is opened from the caller's
    // folder before this change, while a relative program path is looked up after it.
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

    pid_t child = 0;
    int status = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted here.
    if (status != 0) {
        cause = arguments[0] + ": cannot be started: " + std::strerror(status);
        return -1;
    }
    int waitStatus = 0;
    // A signal handled in this process can interrupt the wait; only then is it repeated, so the
    // child is still reaped.
    while (waitpid(child, &waitStatus, 0) < 0) {
        if (errno != EINTR) {
            cause = arguments[0] + ": lost track of it: " + std::strerror(errno);
            return -1;
        }
    }
    // A child killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return WEXITSTATUS(waitStatus);
}

}  // namespace server
