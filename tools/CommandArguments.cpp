#include "tools/CommandArguments.h"

#include <getopt.h>

namespace norvanta {

namespace {

// getopt_long's code of the option at index i of a command's list: above every letter.
constexpr int kFirstOption = 256;

// Whether getopt is to read `arg` as an option: "--" and every "--NAME", and "-h" or a letter
// option alone. Any other argument is an operand, "-33.87" and "-" included.
bool IsOption(const std::string& arg, const std::string& letters) {
    if (arg.size() < 2 || arg[0] != '-')
        return false;
    return arg[1] == '-' ||
           (arg.size() == 2 && (arg[1] == 'h' || letters.find(arg[1]) != std::string::npos));
}

// The refusal of "--NAME" (as typed) that the command does not take as given. A name that
// stands last without a value reads as an option whose value is missing, as every option but the
// command's own flags takes a value.
EUsage Refused(const std::string& arg, bool last) {
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
    if (equals == std::string::npos && last)
        return EUsage("option --" + name + " needs a value");
    return EUsage("unknown option --" + name);
}

} // namespace

TArguments ParseArguments(int argc, char** argv, const std::vector<TOptionRule>& options) {
    // "+": operands are never moved behind the options (they are taken here, in their order);
    // ":": a missing value is told apart from an unknown option. getopt says nothing itself.
    std::string shortOptions = "+:h", letters;
    std::vector<option> longOptions;
    for (size_t i = 0; i < options.size(); ++i) {
        const TOptionRule& rule = options[i];
        longOptions.push_back({rule.Name, rule.Flag ? no_argument : required_argument, nullptr,
                               kFirstOption + static_cast<int>(i)});
        if (rule.Letter != 0) {
            letters += rule.Letter;
            shortOptions += rule.Letter;
            if (!rule.Flag)
                shortOptions += ':';
        }
    }
    longOptions.push_back({"help", no_argument, nullptr, 'h'});
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // getopt reads the arguments after the command, which stands as their argv[0].
    const int count = argc - 1;
    char** const args = argv + 1;
    TArguments result;
    opterr = 0;
    optind = 0; // a scan of its own, whatever came before
    for (int at = 1; at < count; at = optind) {
        const std::string arg = args[at];
        if (!IsOption(arg, letters)) {
            result.Positional.push_back(arg);
            optind = at + 1;
            continue;
        }
        int index = -1;
        const int code = getopt_long(count, args, shortOptions.c_str(), longOptions.data(), &index);
        if (code == -1) { // "--"
            result.Positional.insert(result.Positional.end(), args + optind, args + count);
            break;
        }
        const bool longForm = arg[1] == '-';
        const bool last = at + 1 >= count;
        if (code == ':' && !longForm)
            throw EUsage(arg + " needs a file name");
        if (code == ':' || code == '?')
            throw Refused(arg, last);
        // getopt takes a unique beginning of a name for the name; a command takes whole names.
        if (longForm && arg.compare(2, arg.find('=') - 2, longOptions[index].name) != 0)
            throw Refused(arg, last);
        if (code == 'h') {
            result.Help = true;
            continue;
        }
        const TOptionRule* rule = nullptr;
        if (code >= kFirstOption)
            rule = &options[static_cast<size_t>(code - kFirstOption)];
        else
            for (const TOptionRule& letter : options)
                if (letter.Letter == code)
                    rule = &letter;
        if (rule->Flag)
            result.Flags.push_back(rule->Name);
        else
            result.Options[rule->Name] = optarg;
    }
    return result;
}

} // namespace norvanta
