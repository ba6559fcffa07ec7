// The arguments of a norvanta-db command, read by getopt_long under the rules every command
// follows:
// - options and operands may come in any order; "--" ends the options, so that everything after
//   it is an operand (a file named "--x.wdb");
// - a long option is named in full, never abbreviated; its value is the next argument, whatever
//   it looks like, or follows an '=' ("--format=csv");
// - an argument that begins with a single '-' is an operand (a negative coordinate, a file named
//   "-x"), except "-h" and a command's letter options, each given alone;
// - "-h" or "--help" anywhere before "--" asks for the command's usage;
// - a value given twice: the last one counts.
#pragma once

#include "base/Errors.h"

#include <map>
#include <string>
#include <vector>

namespace norvanta {

// A wrong command line: said with the command's usage, and exit status 2.
class EUsage : public Exception {
    using Exception::Exception;
};

// An option of a command: "--NAME VALUE", or "--NAME" alone for a flag. A Letter gives it a
// one-letter form too, for an option that names a file ("-o FILE").
struct TOptionRule {
    const char* Name;
    bool Flag = false;
    char Letter = 0;
};

struct TArguments {
    std::map<std::string, std::string> Options; // name to value
    std::vector<std::string> Flags;             // the names of the flags given
    std::vector<std::string> Positional;        // the operands, in their order
    bool Help = false;
};

// Reads argv[2] on (argv[1] is the command) against the command's `options`. Raises EUsage
// "unknown option --NAME" for an option the command does not take (also an abbreviated one, and
// a flag given a value), "option --NAME needs a value" when the last argument is an option
// without its value (or a name the command does not take as a flag), and "-L needs a file name"
// for a letter option without its file.
TArguments ParseArguments(int argc, char** argv, const std::vector<TOptionRule>& options);

} // namespace norvanta
