// The local HTTPS server of the fetch tests (https_pack_server.py on Debian's python3), with a
// certificate for "localhost" that the test makes with openssl and trusts through --ca-file.
// It answers with what a scenario recorded and logs every request it gets.
#pragma once

#include <sys/types.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace fetchtest {

// A self-signed certificate for DNS name localhost (not for 127.0.0.1), and its key.
class TestCertificate : public testsupport::TempFolder {
public:
    TestCertificate();
    std::string certificate() const { return path("cert.pem").string(); }
    std::string key() const { return path("key.pem").string(); }
};

// A request as the server logged it.
struct LoggedRequest {
    std::string path;
    std::map<std::string, std::string> query;
    bool early = false;  // it came sooner after the answer before it than the scenario's pause
};

class LocalHttpsServer : public testsupport::TempFolder {
public:
    // Starts the server with the scenario ({"pauseMs": N, "routes": {...}}, see the script).
    LocalHttpsServer(const TestCertificate& certificate, const nlohmann::json& scenario);
    ~LocalHttpsServer();

    int port() const { return port_; }
    // "https://localhost:PORT".
    std::string address() const { return "https://localhost:" + std::to_string(port_); }
    std::vector<LoggedRequest> requests() const;

private:
    pid_t child_ = -1;
    int port_ = 0;
};

}  // namespace fetchtest
