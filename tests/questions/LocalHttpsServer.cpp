// The certificate made by openssl, the server started as a child that prints its port, and its
// request log read back.
#include "tests/questions/LocalHttpsServer.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace fetchtest {
namespace {

// Runs a program with its words to its end, its output discarded; its exit status.
int runQuietly(const std::vector<std::string>& words) {
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TestCertificate::TestCertificate() : TempFolder("qz-fetch-cert") {
    if (runQuietly({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key(), "-out",
                    certificate(), "-days", "2", "-subj", "/CN=localhost", "-addext",
                    "subjectAltName=DNS:localhost"}) != 0)
        throw std::runtime_error("openssl cannot make the test certificate");
}

LocalHttpsServer::LocalHttpsServer(const TestCertificate& certificate,
                                   const nlohmann::json& scenario)
    : TempFolder("qz-fetch-server") {
    const std::string scenarioPath = path("scenario.json").string();
    std::ofstream(scenarioPath) << scenario.dump();
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("no pipe for the server");
    child_ = fork();
    if (child_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl("/usr/bin/python3", "python3", HTTPS_PACK_SERVER, "--cert",
              certificate.certificate().c_str(), "--key", certificate.key().c_str(), "--scenario",
              scenarioPath.c_str(), "--log", path("requests.jsonl").c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c = 0;
    pollfd ready{out[0], POLLIN, 0};
    while (poll(&ready, 1, 20000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line.empty()) throw std::runtime_error("the local HTTPS server did not start");
    port_ = std::stoi(line);
}

LocalHttpsServer::~LocalHttpsServer() {
    if (child_ <= 0) return;
    kill(child_, SIGTERM);
    int status = 0;
    waitpid(child_, &status, 0);
}

std::vector<LoggedRequest> LocalHttpsServer::requests() const {
    std::vector<LoggedRequest> requests;
    std::ifstream log(path("requests.jsonl"));
    for (std::string line; std::getline(log, line);) {
        const nlohmann::json entry = nlohmann::json::parse(line);
        requests.push_back({entry["path"], entry["query"], entry["early"]});
    }
    return requests;
}

}  // namespace fetchtest
