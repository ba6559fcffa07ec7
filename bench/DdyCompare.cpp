// Compares our design days with the weather converter's: for each pair of a station's .epw and
// .ddy, imports the place from the .epw with norvanta-db import (into a temporary program folder),
// exports it with norvanta-db export --ddy, and sets the heating 99.6 % and cooling 0.4 % DB=>MWB
// days side by side: maximum dry bulb, range, wet bulb and wind must be the same, the pressure
// within 0.5 %. Prints one line per value and exits with 1 when any differs.
//
//   ddy-compare STATION.epw STATION.ddy [STATION.epw STATION.ddy ...]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs norvanta-db with `args`, its standard output into `out`; false when it failed.
bool Run(std::vector<std::string> args, const fs::path& out) {
    args.insert(args.begin(), NORVANTA_DB);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int status = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (started)
        waitpid(pid, &status, 0);
    return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Trim(const std::string& s) {
    const size_t start = s.find_first_not_of(" \t\r\n");
    const size_t end = s.find_last_not_of(" \t\r\n");
    return start == std::string::npos ? "" : s.substr(start, end - start + 1);
}

// The objects of IDF text: class and fields, comments dropped.
std::vector<std::vector<std::string>> Objects(const std::string& text) {
    std::string body;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        body += line.substr(0, line.find('!')) + "\n";
    std::vector<std::vector<std::string>> objects;
    std::vector<std::string> fields;
    std::string field;
    for (char c : body) {
        if (c == ',' || c == ';') {
            fields.push_back(Trim(field));
            field.clear();
            if (c == ';') {
                objects.push_back(fields);
                fields.clear();
            }
        } else {
            field += c;
        }
    }
    return objects;
}

// The design day whose name ends with `suffix` and holds `percent`.
const std::vector<std::string>* Day(const std::vector<std::vector<std::string>>& objects,
                                    const std::string& percent, const std::string& suffix) {
    for (const auto& o : objects)
        if (o.size() > 16 && o[0] == "SizingPeriod:DesignDay" &&
            o[1].find(percent) != std::string::npos && o[1].size() >= suffix.size() &&
            o[1].compare(o[1].size() - suffix.size(), suffix.size(), suffix) == 0 &&
            o[1].find("Wind") == std::string::npos)
            return &o;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: ddy-compare STATION.epw STATION.ddy [...]\n");
        return 2;
    }
    // Field positions after the class name: 1 name, 5 maximum dry bulb, 6 range, 10 wet bulb,
    // 15 pressure, 16 wind speed.
    const std::vector<std::pair<const char*, int>> values = {
        {"max dry bulb", 5}, {"range", 6}, {"wet bulb", 10}, {"wind", 16}};
    int differ = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        char pattern[] = "/tmp/norvanta-ddy-compare-XXXXXX";
        const fs::path folder = ::mkdtemp(pattern);
        std::ofstream(folder / "Norvanta.csv");
        std::ofstream(folder / "Regions.idx") << "[+All]\r\n";
        const std::string program = folder.string() + "/";
        if (!Run({"import", "--program-folder", program, "--add-regions", argv[i]},
                 folder / "import.txt") ||
            !Run({"export", "--ddy", "--all", "--database", program + "Norvanta.csv"},
                 folder / "ours.ddy")) {
            std::fprintf(stderr, "%s: import or export failed\n", argv[i]);
            return 1;
        }
        const auto ours = Objects(Read(folder / "ours.ddy"));
        const auto theirs = Objects(Read(argv[i + 1]));
        std::printf("%s\n", fs::path(argv[i + 1]).filename().c_str());
        for (const auto& [percent, suffix, label] :
             {std::tuple<const char*, const char*, const char*>{"99.6%", "Condns DB",
                                                                "Htg 99.6% Condns DB"},
              {".4%", "Condns DB=>MWB", "Clg .4% Condns DB=>MWB"}}) {
            const auto* a = Day(ours, percent, suffix);
            const auto* b = Day(theirs, percent, suffix);
            if (a == nullptr || b == nullptr) {
                std::printf("  %s: missing in %s\n", label, a ? "the converter's" : "ours");
                ++differ;
                continue;
            }
            for (const auto& [name, at] : values) {
                const double x = std::atof((*a)[at].c_str()), y = std::atof((*b)[at].c_str());
                const bool same = std::fabs(x - y) < 1e-6;
                differ += same ? 0 : 1;
                std::printf("  %-24s %-13s ours %-8s converter %-8s %s\n", label, name,
                            (*a)[at].c_str(), (*b)[at].c_str(), same ? "same" : "DIFFERENT");
            }
            const double p = std::atof((*a)[15].c_str()), q = std::atof((*b)[15].c_str());
            const double off = 100.0 * (p - q) / q;
            const bool close = std::fabs(off) <= 0.5;
            differ += close ? 0 : 1;
            std::printf("  %-24s %-13s ours %-8s converter %-8s %+.3f %% %s\n", label, "pressure",
                        (*a)[15].c_str(), (*b)[15].c_str(), off, close ? "within 0.5 %" : "OFF");
        }
        fs::remove_all(folder);
    }
    return differ == 0 ? 0 : 1;
}
