// Fuzzes the configuration reader: any text is either refused with a cause that names the
// file, or accepted with every setting within its bounds; the same bytes as a key list or a
// user-ID never break the rules' own promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/BoardConfig.h"
#include "board/accounts/AccountStore.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

void checkConfig(const std::string& text) {
    server::BoardConfig config;
    std::string cause;
    if (!server::parseBoardConfig(text, "fuzz.toml", config, cause)) {
        require(cause.rfind("fuzz.toml", 0) == 0);
        return;
    }
    require(config.port >= 1 && config.port <= 65535);
    require(config.channels >= 1 && config.channels <= server::MAX_CHANNELS);
    require(config.idleMinutes >= 1 && config.idleMinutes <= 1440);
    require(config.maxPendingOutputBytes >= 4096 &&
            config.maxPendingOutputBytes <= 64u * 1024 * 1024);
    require(!config.modules.empty() && config.modules.size() <= 16);
    for (const std::string& module : config.modules) require(!module.empty());
    require(config.defaultCharset == "utf-8" || config.defaultCharset == "cp437");
    require(server::numericAddress(config.listenAddress));
    require(server::numericAddress(config.webListenAddress));
    require(config.webTrustedProxy.empty() || server::numericAddress(config.webTrustedProxy));
    // What was accepted can be written out and read back.
    server::BoardConfig again;
    require(server::parseBoardConfig(server::defaultBoardConfigText(config.modules[0]), "again",
                                     again, cause));
}

void checkRules(const std::string& text) {
    std::vector<std::string> keys;
    std::string why;
    if (server::parseKeyList(text, keys, why)) {
        for (const std::string& key : keys) {
            require(!key.empty() && key.size() <= server::KEY_NAME_MAX);
            for (char c : key) require(c < 'a' || c > 'z');
        }
        std::vector<std::string> reparsed;
        require(server::parseKeyList(server::joinKeyList(keys), reparsed, why) && reparsed == keys);
    }
    if (server::validUserId(text, why)) {
        require(text.size() >= server::USER_ID_MIN && text.size() <= server::USER_ID_MAX);
        require(text.find(' ') == std::string::npos);
    }
    server::BoardConfig config;
    if (server::applyListenOption(text, config, why))
        require(server::numericAddress(config.listenAddress));
    if (server::applyWebOption(text, config, why))
        require(config.webEnabled && server::numericAddress(config.webListenAddress));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkConfig(text);
    checkRules(text);
    return 0;
}
