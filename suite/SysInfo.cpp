#include "suite/SysInfo.h"

#include "platform/Registry.h"
#include "suite/StdFolders.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace norvanta {

namespace {

// The atom characters over the codes 32 to 255, bit n of the table standing for code n + 32.
constexpr unsigned char AtomTable[28] = {0xFA, 0x2C, 0xFF, 0xA3, 0xFE, 0xFF, 0xFF, 0xC7, 0xFF, 0xFF,
                                         0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

enum class MailState {
    Start,
    Atom,
    Quoted,
    Escaped,
    QuoteClosed,
    LocalDot,
    LabelStart,
    Label,
    Hyphen
};

const char* const MailAccountsKey = "Software\\Microsoft\\Internet Account Manager";

// Glob matching with "*" and "?", backtracking only to the last "*", so no mask is quadratic in
// more than its own length times the name's.
bool MatchesMask(const std::string& mask, const std::string& name) {
    if (mask == "*.*")
        return true;
    size_t m = 0, n = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = n;
        } else if (star != std::string::npos) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

struct FolderEntry {
    std::string Name; // as on disk
    bool IsFolder;    // a folder, or a symbolic link to one
    bool IsSubfolder; // a real, non-hidden folder, which the recursive pass enters
};

// The entries of a folder, sorted by their bytes: readdir's order depends on the file system, and
// results that change from one disk to the next help nobody.
std::vector<FolderEntry> ReadFolder(const TPath& folder) {
    std::vector<FolderEntry> entries;
    const TPath& path = folder;
    if (path.size() >= PATH_MAX)
        return entries;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return entries;
    int fd = ::dirfd(dir);
    while (const dirent* d = ::readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = d->d_type == DT_DIR;
        bool isLink = d->d_type == DT_LNK;
        struct stat st;
        if (d->d_type == DT_UNKNOWN && ::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            isFolder = S_ISDIR(st.st_mode);
            isLink = S_ISLNK(st.st_mode);
        }
        // A link to a folder is a folder for the file pass, but is never entered: a link back up
        // the tree would make the search endless.
        bool linkToFolder = isLink && ::fstatat(fd, d->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        entries.push_back({name, isFolder || linkToFolder, isFolder && name[0] != '.'});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.Name < b.Name; });
    return entries;
}

} // namespace

void GetRegisteredUser(std::string& owner, std::string& organisation) {
    owner.clear();
    organisation.clear();
    TRegistry reg(RootKey::LocalMachine);
    if (reg.OpenKey("Software\\Microsoft\\Windows NT\\CurrentVersion", false)) {
        owner = reg.ReadString("RegisteredOwner");
        organisation = reg.ReadString("RegisteredOrganization");
        reg.CloseKey();
    }
    if (!owner.empty() && !organisation.empty())
        return;
    if (reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion", false)) {
        if (owner.empty())
            owner = reg.ReadString("RegisteredOwner");
        if (organisation.empty())
            organisation = reg.ReadString("RegisteredOrganization");
        reg.CloseKey();
    }
}

std::string GetDefaultMailAddress() {
    TRegistry reg(RootKey::CurrentUser);
    if (!reg.OpenKey(MailAccountsKey, false))
        return {};
    std::string account = reg.ReadString("default mail account");
    reg.CloseKey();
    if (account.empty())
        return {};
    if (!reg.OpenKey(std::string(MailAccountsKey) + "\\accounts\\" + account, false))
        return {};
    std::string result;
    for (const char* name :
         {"SMTP Email Address", "SMTP Reply To Email Address", "POP3 Email Address",
          "POP3 Reply To Email Address", "POP3 User Name"}) {
        std::string value = reg.ReadString(name);
        if (!value.empty() && IsValidEmailAddress(value)) {
            result = value;
            break;
        }
    }
    reg.CloseKey();
    return result;
}

bool IsAtomChar(unsigned char c) {
    if (c < 32)
        return false;
    unsigned n = c - 32u;
    return (AtomTable[n / 8] >> (n % 8)) & 1;
}

bool IsValidEmailAddress(const std::string& text) {
    MailState state = MailState::Start;
    int domainDots = 0;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (state) {
        case MailState::Start:
        case MailState::LocalDot:
            if (IsAtomChar(c))
                state = MailState::Atom;
            else if (ch == '"')
                state = MailState::Quoted;
            else
                return false;
            break;
        case MailState::Atom:
            if (ch == '@')
                state = MailState::LabelStart;
            else if (ch == '.')
                state = MailState::LocalDot;
            else if (!IsAtomChar(c))
                return false;
            break;
        case MailState::Quoted:
            if (ch == '\\')
                state = MailState::Escaped;
            else if (ch == '"')
                state = MailState::QuoteClosed;
            else if (ch == '\r')
                return false;
            break;
        case MailState::Escaped:
            state = MailState::Quoted;
            break;
        case MailState::QuoteClosed:
            if (ch == '@')
                state = MailState::LabelStart;
            else if (ch == '.')
                state = MailState::LocalDot;
            else
                return false;
            break;
        case MailState::LabelStart:
            if (IsLetter(ch))
                state = MailState::Label;
            else
                return false;
            break;
        case MailState::Label:
            if (ch == '.') {
                state = MailState::LabelStart;
                ++domainDots;
            } else if (ch == '-') {
                state = MailState::Hyphen;
            } else if (!IsLetter(ch) && !IsDigit(ch)) {
                return false;
            }
            break;
        case MailState::Hyphen:
            if (IsLetter(ch) || IsDigit(ch))
                state = MailState::Label;
            else if (ch != '-')
                return false;
            break;
        }
    }
    return state == MailState::Label && domainDots >= 1;
}

void FindFiles(const TPath& folder, const TPath& mask, TStrings& list, const FolderNotify& notify,
               bool recurse) {
    if (folder.empty())
        return;
    std::vector<FolderEntry> entries = ReadFolder(folder);
    if (notify)
        notify(folder);
    for (const FolderEntry& e : entries) {
        if (!e.IsFolder && MatchesMask(mask, e.Name))
            list.push_back(JoinPath(folder, e.Name));
    }
    if (!recurse)
        return;
    for (const FolderEntry& e : entries)
        if (e.IsSubfolder)
            FindFiles(JoinPath(folder, e.Name), mask, list, notify, recurse);
}

} // namespace norvanta
