// Command-line words of the administration commands split into positional words and
// "--name value" / "--name=value" options, checked against the options a command takes.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace server {

struct CommandArgs {
    std::vector<std::string> positional;         // words in order, options taken out
    std::map<std::string, std::string> options;  // "--keys" -> "A,B"
    std::set<std::string> flags;                 // options without a value that were given
    bool help = false;                           // --help or -h was given
};

// Splits argv[first..argc) into `args`. Only words beginning with "--" are options (so "-K"
// stays a positional word); each must be in `valued` and have a value. False with `why`
// for an unknown option, an option without a value or one given twice.
bool parseCommandArgs(int argc, char** argv, int first, const std::set<std::string>& valued,
                      CommandArgs& args, std::string& why);
// The same, with options in `switches` that take no value ("--stdio"); each may be given once.
bool parseCommandArgs(int argc, char** argv, int first, const std::set<std::string>& valued,
                      const std::set<std::string>& switches, CommandArgs& args, std::string& why);

}  // namespace server
