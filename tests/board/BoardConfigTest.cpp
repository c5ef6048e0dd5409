// The configuration: defaults, the file init writes, and a table of faulty files with the
// message each must produce (file, line, key, what is wrong).
#include <gtest/gtest.h>

#include <fstream>

#include "AccountsTestSupport.h"
#include "board/BoardConfig.h"

using server::BoardConfig;

namespace {

// Empty file keeps every default.
TEST(Config, EmptyFileKeepsDefaults) {
    BoardConfig config;
    std::string cause;
    ASSERT_TRUE(server::parseBoardConfig("", "bbshost.toml", config, cause)) << cause;
    BoardConfig defaults;
    // The expected values are written out, not taken from BoardConfig, so changing a default has
    // to be a deliberate step here too.
    EXPECT_EQ(config.listenAddress, "127.0.0.1");
    EXPECT_EQ(config.port, 2323);
    EXPECT_EQ(config.channels, 32);
    EXPECT_EQ(config.idleMinutes, 15);
    EXPECT_TRUE(config.signupEnabled);
    EXPECT_EQ(config.maxPendingOutputBytes, 256u * 1024u);
    EXPECT_EQ(config.modules, std::vector<std::string>{"QZMOOT.so"});
    EXPECT_EQ(config.accountsFile, "accounts.db");
    EXPECT_EQ(config.defaultCharset, "utf-8");
}

// Written default file reads back with the module path.
TEST(Config, DefaultFileReadsBack) {
    const std::string text = server::defaultBoardConfigText("/opt/quiz/QZMOOT.so");
    EXPECT_NE(text.find("# "), std::string::npos) << "the file is commented";
    BoardConfig config;
    std::string cause;
    ASSERT_TRUE(server::parseBoardConfig(text, "bbshost.toml", config, cause)) << cause;
    EXPECT_EQ(config.modules, std::vector<std::string>{"/opt/quiz/QZMOOT.so"});
    // Compared with a fresh BoardConfig, so the values written into the file cannot drift away
    // from the built-in defaults.
    EXPECT_EQ(config.port, BoardConfig().port);
    EXPECT_EQ(config.failedLoginsPerAddress, BoardConfig().failedLoginsPerAddress);
    // Every setting appears in the written file, so a sysop sees them all.
    for (const char* key : {"boardName", "listenAddress", "port", "channels", "idleMinutes",
                            "signupEnabled", "maxConnectionsPerAddress", "failedLoginsPerAddress",
                            "failedLoginWindowSeconds", "throttleSeconds", "maxPendingOutputBytes",
                            "negotiationWaitMs", "modules", "accountsFile", "defaultCharset"}) {
        // The line break before the key and the " = " after it make this match a setting at the
        // start of a line. "sshPort = " or a commented-out "# port = " does not count as "port".
        EXPECT_NE(text.find(std::string("\n") + key + " = "), std::string::npos) << key;
    }
}

// Written file keeps an odd module path exactly.
TEST(Config, OddModulePathKept) {
    // Quotes, backslashes and control characters such as a line break or DEL cannot stand as they
    // are in a quoted TOML text. The writer has to escape them so that the parser gives back the
    // same bytes; the UTF-8 path has to survive too.
    for (const std::string& path :
         {std::string("/with \"quotes\" and \\back\\slashes.so"),
          std::string("/line\nbreak\tand\x7f.so"), std::string("/caf\xc3\xa9/QZMOOT.so")}) {
        BoardConfig config;
        std::string cause;
        ASSERT_TRUE(
            server::parseBoardConfig(server::defaultBoardConfigText(path), "x.toml", config, cause))
            << path << ": " << cause;
        EXPECT_EQ(config.modules, std::vector<std::string>{path});
    }
}

// Includes values right at the edge: 1 channel and 4096 bytes of pending output are the smallest
// accepted, as the messages for faulty files show.
TEST(Config, ValuesWithinBounds) {
    BoardConfig config;
    std::string cause;
    ASSERT_TRUE(
        server::parseBoardConfig("port = 4000\nchannels = 1\nsignupEnabled = false\n"
                                 "modules = [\"a.so\", \"b.so\"]\ndefaultCharset = \"cp437\"\n"
                                 "listenAddress = \"::\"\nmaxPendingOutputBytes = 4096\n",
                                 "x.toml", config, cause))
        << cause;
    EXPECT_EQ(config.port, 4000);
    EXPECT_EQ(config.channels, 1);
    EXPECT_FALSE(config.signupEnabled);
    // The modules keep the order in which the file lists them.
    EXPECT_EQ(config.modules, (std::vector<std::string>{"a.so", "b.so"}));
    EXPECT_EQ(config.defaultCharset, "cp437");
    EXPECT_EQ(config.listenAddress, "::");
    EXPECT_EQ(config.maxPendingOutputBytes, 4096u);
}

// The parts are fragments, not whole messages, so the wording around them may change as long as
// the place, the key and the reason are still named.
struct BadFile {
    const char* text;
    std::vector<const char*> messageParts;  // each must appear in the cause
};

// Faulty files are refused with file, line, key and reason.
TEST(Config, FaultyFilesRefused) {
    const BadFile cases[] = {
        {"prot = 2323\n", {"bbshost.toml:1", "prot", "unknown setting"}},
        {"\n\nport = 0\n", {"bbshost.toml:3", "port", "1 to 65535", "is 0"}},
        {"port = 70000\n", {"port", "is 70000"}},
        {"port = \"2323\"\n", {"port", "whole number"}},
        {"port = 23.5\n", {"port", "whole number"}},
        {"channels = 0\n", {"channels", "1 to 32767"}},
        {"channels = 32768\n", {"channels", "1 to 32767", "is 32768"}},
        {"idleMinutes = -5\n", {"idleMinutes", "is -5"}},
        {"signupEnabled = \"yes\"\n", {"signupEnabled", "true or false"}},
        {"listenAddress = \"localhost\"\n", {"listenAddress", "numeric"}},
        {"listenAddress = 127\n", {"listenAddress", "text in quotes"}},
        {"defaultCharset = \"latin1\"\n", {"defaultCharset", "utf-8"}},
        {"modules = []\n", {"modules", "1 to 16 entries"}},
        {"modules = \"QZMOOT.so\"\n", {"modules", "list of texts"}},
        {"modules = [\"\"]\n", {"modules", "empty name"}},
        {"modules = [1]\n", {"modules", "texts in quotes"}},
        {"maxPendingOutputBytes = 100\n", {"maxPendingOutputBytes", "4096 to"}},
        {"boardName = \"\"\n", {"boardName", "1 to 40 characters"}},
        {"boardName = \"bell\\u0007\"\n", {"boardName", "printable"}},
        {"[server]\nport = 1\n", {"server", "unknown setting"}},
        {"port = = 1\n", {"bbshost.toml:1"}},
        {"port = 1\nport = 2\n", {"bbshost.toml:2"}},
        {"webPort = 0\n", {"webPort", "1 to 65535"}},
        {"webEnabled = 1\n", {"webEnabled", "true or false"}},
        {"webListenAddress = \"example.org\"\n", {"webListenAddress", "numeric"}},
        {"webTrustedProxy = \"proxy.local\"\n", {"webTrustedProxy", "numeric"}},
        {"webAllowedOrigins = [\"board.example.org\"]\n", {"webAllowedOrigins", "origins"}},
        {"webAllowedOrigins = [\"https://board.example.org/\"]\n",
         {"webAllowedOrigins", "no path"}},
        {"webAllowedOrigins = [\"ftp://board.example.org\"]\n", {"webAllowedOrigins", "scheme"}},
        {"webAllowedOrigins = [\"https://\"]\n", {"webAllowedOrigins", "host"}},
        {"webHostNames = [\"https://quiz.example.org\"]\n", {"webHostNames", "no scheme"}},
        {"webHostNames = [\"quiz.example.org:8023\"]\n", {"webHostNames", "no port"}},
        {"webHostNames = [\"[::1]\"]\n", {"webHostNames", "host names"}},
        {"webHostNames = \"quiz.example.org\"\n", {"webHostNames", "list of texts"}},
    };
    for (const BadFile& bad : cases) {
        // A new config and cause for each case, so a message left over from the case before cannot
        // satisfy the search.
        BoardConfig config;
        std::string cause;
        EXPECT_FALSE(server::parseBoardConfig(bad.text, "bbshost.toml", config, cause)) << bad.text;
        for (const char* part : bad.messageParts)
            EXPECT_NE(cause.find(part), std::string::npos) << bad.text << " -> " << cause;
    }
}

// A file without web settings keeps the web listener off.
TEST(Config, WebOffInOldFile) {
    BoardConfig config;
    std::string cause;
    ASSERT_TRUE(server::parseBoardConfig("port = 2424\nchannels = 8\n", "old.toml", config, cause))
        << cause;
    // The built-in default is off while the file written by defaultBoardConfigText says on. A
    // board that keeps its older file therefore does not start listening on another port by
    // itself.
    EXPECT_FALSE(config.webEnabled);
    EXPECT_EQ(config.webListenAddress, "127.0.0.1");
    EXPECT_EQ(config.webPort, 8023);
    EXPECT_TRUE(config.webAllowedOrigins.empty());
    EXPECT_TRUE(config.webHostNames.empty());
    EXPECT_FALSE(config.webHideUserIds);
    EXPECT_EQ(config.webTrustedProxy, "");
}

// The written file turns the web listener on and shows its settings.
TEST(Config, WebOnInWrittenFile) {
    const std::string text = server::defaultBoardConfigText("/opt/quiz/QZMOOT.so");
    BoardConfig config;
    std::string cause;
    ASSERT_TRUE(server::parseBoardConfig(text, "bbshost.toml", config, cause)) << cause;
    // On only because the written text says so: an empty BoardConfig leaves webEnabled false.
    EXPECT_TRUE(config.webEnabled);
    EXPECT_EQ(config.webPort, 8023);
    for (const char* key : {"webEnabled", "webListenAddress", "webPort", "webAllowedOrigins",
                            "webHostNames", "webHideUserIds", "webTrustedProxy"})
        EXPECT_NE(text.find(std::string("\n") + key + " = "), std::string::npos) << key;
}

// Gives each web setting a value other than its default, so a setting that was parsed but not
// stored would be noticed.
TEST(Config, WebSettingsAreTaken) {
    BoardConfig config;
    std::string cause;
    ASSERT_TRUE(server::parseBoardConfig(
        "webEnabled = true\nwebListenAddress = \"::\"\nwebPort = 443\nwebHideUserIds = true\n"
        "webAllowedOrigins = [\"https://quiz.example.org\", \"http://10.0.0.5:8080\"]\n"
        "webTrustedProxy = \"127.0.0.1\"\n"
        "webHostNames = [\"quiz.example.org\", \"192.0.2.10\", \"2001:db8::5\"]\n",
        "x.toml", config, cause))
        << cause;
    EXPECT_TRUE(config.webEnabled);
    EXPECT_EQ(config.webListenAddress, "::");
    EXPECT_EQ(config.webPort, 443);
    EXPECT_TRUE(config.webHideUserIds);
    // Origins are kept as written and in order, with scheme and port. A trailing slash would count
    // as a path and be refused.
    EXPECT_EQ(config.webAllowedOrigins,
              (std::vector<std::string>{"https://quiz.example.org", "http://10.0.0.5:8080"}));
    EXPECT_EQ(config.webTrustedProxy, "127.0.0.1");
    // An IPv6 address stands here without brackets; the table of faulty files has "[::1]" refused
    // for this setting.
    EXPECT_EQ(config.webHostNames,
              (std::vector<std::string>{"quiz.example.org", "192.0.2.10", "2001:db8::5"}));
}

TEST(Config, MissingFileIsNamed) {
    BoardConfig config;
    std::string cause;
    // There is no line or key to point at when the file cannot be opened, so the path is what the
    // sysop needs to see in the message.
    EXPECT_FALSE(server::loadBoardConfig("/nonexistent/bbshost.toml", config, cause));
    EXPECT_NE(cause.find("/nonexistent/bbshost.toml"), std::string::npos);
}

TEST(Config, FileOnDiskIsRead) {
    accountstest::TempDir dir;
    // The temporary stream is closed at the end of this statement, so the setting is on disk
    // before loadBoardConfig reads it.
    std::ofstream(dir.path("bbshost.toml")) << "port = 2424\n";
    BoardConfig config;
    std::string cause;
    ASSERT_TRUE(server::loadBoardConfig(dir.path("bbshost.toml").string(), config, cause)) << cause;
    EXPECT_EQ(config.port, 2424);
}

// One table serves applyListenOption and applyWebOption, because both take the same forms: address
// and port, an IPv6 address in brackets with a port, or a port alone.
TEST(Config, ListenOption) {
    struct Case {
        const char* text;
        bool ok;
        const char* address;
        int port;
    };
    // Port 0 is accepted here although the file refuses it; binding to port 0 makes the system
    // pick a free port. "::1:23" is refused because without brackets it could be a whole address
    // or an address with a port. "2500" changes the port and leaves the address at its default.
    const Case cases[] = {
        {"0.0.0.0:2323", true, "0.0.0.0", 2323},
        {"[::1]:4000", true, "::1", 4000},
        {"2500", true, "127.0.0.1", 2500},
        {"127.0.0.1:0", true, "127.0.0.1", 0},
        {"localhost:23", false, "", 0},
        {"::1:23", false, "", 0},
        {"1.2.3.4:", false, "", 0},
        {"1.2.3.4:99999", false, "", 0},
        {"1.2.3.4:23x", false, "", 0},
        {"[::1]", false, "", 0},
        {"1.2.3.4:-1", false, "", 0},
    };
    for (const Case& c : cases) {
        BoardConfig config;
        std::string why;
        EXPECT_EQ(server::applyListenOption(c.text, config, why), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(config.listenAddress, c.address) << c.text;
            EXPECT_EQ(config.port, c.port) << c.text;
        } else {
            EXPECT_FALSE(why.empty()) << c.text;
            EXPECT_EQ(config.port, BoardConfig().port)
                << "a refused option changes nothing: " << c.text;
        }
        // --web reads the same forms into the web listener's settings and turns it on.
        BoardConfig web;
        EXPECT_EQ(server::applyWebOption(c.text, web, why), c.ok) << c.text;
        EXPECT_EQ(web.webEnabled, c.ok) << c.text;
        // "2500" gives web port 2500, while a refused text leaves the default 8023 and the
        // listener off.
        EXPECT_EQ(web.webPort, c.ok ? c.port : BoardConfig().webPort) << c.text;
        EXPECT_EQ(web.webListenAddress, c.ok ? c.address : "127.0.0.1") << c.text;
        // Guards against the two options writing to each other's fields, since they read the same
        // forms.
        EXPECT_EQ(web.port, BoardConfig().port) << "the telnet port stays: " << c.text;
    }
}

// Ssh is off in an older file and on in a new one.
TEST(Config, SshOffInOldOnInNew) {
    BoardConfig older;
    std::string cause;
    ASSERT_TRUE(server::parseBoardConfig("port = 2323\nchannels = 8\n", "old.toml", older, cause))
        << cause;
    // As with the web listener, a file that does not mention SSH leaves it off, and only the newly
    // written text turns it on.
    EXPECT_FALSE(older.sshEnabled);

    BoardConfig written;
    ASSERT_TRUE(server::parseBoardConfig(server::defaultBoardConfigText("/q/QZMOOT.so"), "new.toml",
                                         written, cause))
        << cause;
    EXPECT_TRUE(written.sshEnabled);
    EXPECT_EQ(written.sshListenAddress, "127.0.0.1");
    EXPECT_EQ(written.sshPort, 2222);

    // Starts from a config where SSH is off, so the values found below can only come from these
    // three lines.
    BoardConfig set;
    ASSERT_TRUE(server::parseBoardConfig(
        "sshEnabled = true\nsshListenAddress = \"::\"\nsshPort = 22\n", "x.toml", set, cause))
        << cause;
    EXPECT_TRUE(set.sshEnabled);
    EXPECT_EQ(set.sshListenAddress, "::");
    EXPECT_EQ(set.sshPort, 22);
    // The SSH settings follow the same rules as their telnet and web counterparts: no port 0 in a
    // file, numeric addresses only, and a bare true or false.
    for (const char* bad :
         {"sshPort = 0\n", "sshListenAddress = \"localhost\"\n", "sshEnabled = \"yes\"\n"}) {
        BoardConfig config;
        EXPECT_FALSE(server::parseBoardConfig(bad, "x.toml", config, cause)) << bad;
    }
}

TEST(Config, SshOption) {
    struct Case {
        const char* text;
        bool ok;
        bool enabled;
        const char* address;
        int port;
    };
    const Case cases[] = {
        {"0.0.0.0:2222", true, true, "0.0.0.0", 2222},
        {"[::1]:22", true, true, "::1", 22},
        {"2200", true, true, "127.0.0.1", 2200},
        {"127.0.0.1:0", true, true, "127.0.0.1", 0},
        {"off", false, false, "127.0.0.1", 2222},
        {"localhost:22", false, false, "127.0.0.1", 2222},
        {"on", false, false, "127.0.0.1", 2222},
        {"1.2.3.4:70000", false, false, "127.0.0.1", 2222},
    };
    for (const Case& c : cases) {
        BoardConfig config;
        std::string why;
        EXPECT_EQ(server::applySshOption(c.text, config, why), c.ok) << c.text;
        EXPECT_EQ(config.sshEnabled, c.enabled) << c.text;
        EXPECT_EQ(config.sshListenAddress, c.address) << c.text;
        EXPECT_EQ(config.sshPort, c.port) << c.text;
        // `why` is new in each round, so it must stay empty on success and be filled on refusal.
        EXPECT_EQ(why.empty(), c.ok) << c.text;
        EXPECT_EQ(config.port, BoardConfig().port) << "telnet stays as it is: " << c.text;
    }
}

}  // namespace
