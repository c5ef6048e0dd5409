// Splitting of command-line words into positional words and valued options.
#include "board/admin/CommandArgs.h"

namespace server {

// Sorts words in one pass from `first` into positional words, switches and valued options. The
// shorter form passes an empty switch set, so its options all need values. The first bad word ends
// the pass, leaving `args` holding what came before it.
bool parseCommandArgs(int argc, char** argv, int first, const std::set<std::string>& valued,
                      CommandArgs& args, std::string& why) {
    return parseCommandArgs(argc, argv, first, valued, {}, args, why);
}

bool parseCommandArgs(int argc, char** argv, int first, const std::set<std::string>& valued,
                      const std::set<std::string>& switches, CommandArgs& args, std::string& why) {
    for (int i = first; i < argc; ++i) {
        std::string word = argv[i];
        // Parsing goes on after a help word, so a later bad option still returns false with `help`
        // set.
        if (word == "--help" || word == "-h") {
            args.help = true;
            continue;
        }
        // A lone "--" is kept as a positional word and does not end the options.
        if (word.rfind("--", 0) != 0 || word == "--") {
            args.positional.push_back(word);
            continue;
        }
        std::string name = word;
        std::string value;
        bool hasValue = false;
        // Only the first '=' splits: "--a=b=c" gives "b=c", and "--a=" gives an empty value that
        // counts as given.
        if (size_t equals = word.find('='); equals != std::string::npos) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
            hasValue = true;
        }
        if (switches.count(name) != 0) {
            if (hasValue) {
                why = "Option " + name + " takes no value";
                return false;
            }
            if (!args.flags.insert(name).second) {
                why = "Option " + name + " given twice";
                return false;
            }
            continue;
        }
        if (valued.count(name) == 0) {
            why = "Unknown option " + name;
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                why = "Option " + name + " needs a value";
                return false;
            }
            // Advancing `i` keeps the value from being read again as a word of its own.
            value = argv[++i];
        }
        if (!args.options.emplace(name, value).second) {
            why = "Option " + name + " given twice";
            return false;
        }
    }
    return true;
}

}  // namespace server
