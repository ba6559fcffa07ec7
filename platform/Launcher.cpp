/*
 * Decides whether a path or text names something that can be started, finds programs along PATH,
 * and turns command lines into argument lists. The recording launcher starts nothing: its four
 * entry points all put one launch on a list and hand back a prepared result. The two splitters
 * follow different quoting rules and can't stand in for each other: one accepts any text, the
 * other refuses what only a shell could carry out.
 */
#include "platform/Launcher.h"

#include "base/Errors.h"
#include "base/UniqueFd.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace norvanta {

TLaunchResult TLaunchResult::Failure(int error) {
    return {error, SysErrorMessage(error)};
}

// Links are followed. The regular file test is needed because a folder's execute bit means it may
// be entered, and access would accept it.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

bool IsProgramFile(const std::string& path) {
    if (!IsExecutableFile(path))
        return false;
    char head[4] = {};
    // O_NONBLOCK keeps the open from hanging should the path have become a pipe since the check
    // above. A file that may be run but not read counts as no program.
    const TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid())
        return false;
    const ssize_t n = ::read(fd.Get(), head, sizeof head);
    // A script is known by two bytes, so a shorter read will do for it; a failed read gives -1 and
    // matches neither.
    return (n == 4 && std::memcmp(head, "\177ELF", 4) == 0) ||
           (n >= 2 && head[0] == '#' && head[1] == '!');
}

bool LooksLikeAddress(const std::string& text) {
    auto colon = text.find(':');
    // At least two characters must precede the colon, so "C:\x" (colon at 1) is a path while
    // "mailto:x" (colon at 6) is an address.
    if (colon == std::string::npos || colon < 2 ||
        !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

std::string FindOnPath(const std::string& name) {
    const char* env = std::getenv("PATH");
    // The default serves only an unset PATH; one set to nothing is searched as it is and finds
    // nothing.
    return FindOnPath(name, env ? env : DefaultSearchPath);
}

std::string FindOnPath(const std::string& name, const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        // Empty entries are passed over, not taken as the current folder: "/a::/b" tries only /a
        // and /b.
        if (end > start) {
            std::string candidate = path.substr(start, end - start) + "/" + name;
            if (IsExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

TLaunchResult TRecordingLauncher::Record(TLaunch launch) {
    Launches.push_back(std::move(launch));
    // The launch is on the list before Answer runs, so one answered with a failure is recorded
    // too.
    return Answer ? Answer(Launches.back()) : Result;
}

TLaunchResult TRecordingLauncher::StartProgram(const std::string& path,
                                               const std::vector<std::string>& args,
                                               const std::string& workingDir) {
    return Record({TKind::Program, path, args, workingDir});
}

TLaunchResult TRecordingLauncher::OpenDocument(const std::string& pathOrUrl) {
    return Record({TKind::Document, pathOrUrl, {}, {}});
}

TLaunchResult TRecordingLauncher::OpenInTextEditor(const std::string& path) {
    return Record({TKind::TextEditor, path, {}, {}});
}

TLaunchResult TRecordingLauncher::StartInTerminal(const std::vector<std::string>& argv) {
    return Record({TKind::Terminal,
                   argv.empty() ? std::string() : argv.front(),
                   argv.empty() ? argv : std::vector<std::string>(argv.begin() + 1, argv.end()),
                   {}});
}

// Splits by the Windows quoting rules. An unclosed quote runs to the end of the text.
std::vector<std::string> SplitCommandLine(const std::string& params) {
    std::vector<std::string> args;
    const size_t n = params.size();
    size_t i = 0;
    for (;;) {
        while (i < n && (params[i] == ' ' || params[i] == '\t'))
            ++i;
        if (i == n)
            return args;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            char c = params[i];
            if (!quoted && (c == ' ' || c == '\t'))
                break;
            if (c == '\\') {
                size_t count = 0;
                while (i < n && params[i] == '\\') {
                    ++count;
                    ++i;
                }
                // Backslashes are special only before a quote, where each pair gives one. Two
                // leave the quote to open or close as usual; three give one backslash and a
                // literal quote.
                if (i < n && params[i] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(count, '\\');
                }
                continue;
            }
            if (c == '"') {
                // A doubled quote inside quotes is one literal quote, and the quoting goes on:
                // "a""b" gives a"b.
                if (quoted && i + 1 < n && params[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
                continue;
            }
            arg += c;
            ++i;
        }
        // Pushed even when empty, so that "" passes an empty argument.
        args.push_back(std::move(arg));
    }
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Characters that mean more than themselves to a shell outside quotes: operators, expansions and
// patterns.
bool NeedsShell(char c) {
    return std::string_view("|&;<>()$`*?[").find(c) != std::string_view::npos;
}

} // namespace

std::optional<std::vector<std::string>> SplitShellWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from the word's text, since '' begins a word that has none.
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBlank(c)) {
            if (inWord)
                words.push_back(std::exchange(word, {}));
            inWord = false;
            continue;
        }
        // These two are special only where a word begins; a#b is an ordinary word.
        if (!inWord && (c == '~' || c == '#'))
            return std::nullopt;
        if (NeedsShell(c))
            return std::nullopt;
        if (c == '\\') {
            if (++i == text.size())
                return std::nullopt;
            // An escaped line break vanishes without ending the word, so the text on both sides
            // joins.
            if (text[i] != '\n') {
                word += text[i];
                inWord = true;
            }
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const size_t end = text.find('\'', i + 1);
            if (end == std::string_view::npos)
                return std::nullopt;
            word.append(text.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                // Expansions work inside double quotes too, so they are refused here as well, as
                // is a quote never closed.
                if (i == text.size() || text[i] == '$' || text[i] == '`')
                    return std::nullopt;
                if (text[i] == '"')
                    break;
                // Before any other character the backslash stays in the word: "a\b" keeps all
                // three characters.
                if (text[i] == '\\' && i + 1 < text.size() &&
                    std::string_view("$`\"\\\n").find(text[i + 1]) != std::string_view::npos) {
                    if (text[++i] != '\n')
                        word += text[i];
                    continue;
                }
                word += text[i];
            }
        } else {
            word += c;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    // Blank text gives no words and is refused, while '' gives one empty word.
    if (words.empty())
        return std::nullopt;
    return words;
}

} // namespace norvanta
