#include "platform/Registry.h"

#include "base/Ansi.h"
#include "base/Errors.h"
#include "platform/RegistryHive.h"
#include "platform/SaveFile.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <sys/stat.h>

namespace norvanta {

namespace {

// Guards gHiveOverride only; the hive files themselves are guarded by their lock files.
std::mutex gHiveMutex;
// The lock file that another program held too long in this thread's last change, if any.
thread_local std::string gLockedFile;
// Slot 0 is the current user's hive, slot 1 the local machine's; an empty slot means the default
// place.
std::string gHiveOverride[2];

// This spelling heads every key line that FormatHive writes, and ParseHive checks the first name
// of each key line against it.
const char* RootName(RootKey root) {
    return root == RootKey::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// Only an absolute path counts: an unset, empty or relative variable gives the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value == '/' ? std::string(value) : fallback;
}

std::string DefaultHiveFile(RootKey root) {
    if (root == RootKey::CurrentUser) {
        const char* home = std::getenv("HOME");
        std::string config = EnvOr("XDG_CONFIG_HOME", std::string(home ? home : "") + "/.config");
        return config + "/Quorvane/registry/HKEY_CURRENT_USER.reg";
    }
    std::string folder = "/etc/xdg";
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS")) {
        std::string list(dirs);
        // Without a colon, find gives npos and substr takes the whole list. "/a:/b" gives "/a";
        // when the first entry is empty or relative, /etc/xdg stays and later entries are not
        // tried.
        size_t colon = list.find(':');
        std::string first = list.substr(0, colon);
        if (!first.empty() && first[0] == '/')
            folder = first;
    }
    return folder + "/Quorvane/registry/HKEY_LOCAL_MACHINE.reg";
}

// Makes each folder above the file, starting after the leading slash: "/a/b/c.reg" makes "/a" and
// "/a/b". Results are ignored because mkdir also fails for a folder that exists; a folder that is
// really missing shows up when the lock file is opened.
void MakeFolders(const std::string& file) {
    for (size_t slash = file.find('/', 1); slash != std::string::npos;
         slash = file.find('/', slash + 1))
        ::mkdir(file.substr(0, slash).c_str(), 0777);
}

// Keeps an unreadable hive aside as "<file>.corrupt-N" under the first free N, so that no later
// write replaces the user's data by an empty tree. Called with the hive's lock held.
bool MoveAside(const std::string& file) {
    for (int n = 1; n < 1000; ++n) {
        std::string aside = file + ".corrupt-" + std::to_string(n);
        struct stat st;
        // rename would replace an existing file, so a taken name is skipped. lstat also sees a
        // link whose target is gone.
        if (::lstat(aside.c_str(), &st) == 0)
            continue;
        return ::rename(file.c_str(), aside.c_str()) == 0;
    }
    // All 999 names are taken. ChangeHive then gives up the change rather than overwrite the hive.
    return false;
}

// Corrupt means the bytes were read but not parsed, and the file may be moved aside. Unreadable
// means the bytes never arrived, so the file must stay where it is.
enum class LoadResult { Ok, Corrupt, Unreadable };

LoadResult ReadHive(const std::string& file, RootKey root, TRegKey& tree) {
    std::string bytes;
    int err = ReadWholeFile(file, bytes);
    // A file or folder that does not exist yet is an empty hive, not a failure; the first change
    // creates it.
    if (err == ENOENT || err == ENOTDIR) {
        tree = TRegKey();
        return LoadResult::Ok;
    }
    if (err) {
        tree = TRegKey();
        return LoadResult::Unreadable;
    }
    return ParseHive(bytes, RootName(root), tree) ? LoadResult::Ok : LoadResult::Corrupt;
}

// The hive as it is on disk now. A hive that cannot be parsed is moved aside when this user may
// do so, and reads as empty either way.
TRegKey LoadHive(RootKey root) {
    std::string file = HiveFile(root);
    TRegKey tree;
    // Read without the lock: writers replace the file by rename, so a reader gets either the old
    // or the new file whole.
    if (ReadHive(file, root, tree) != LoadResult::Corrupt)
        return tree;
    // The file is read again under the lock before it is moved, since another program may have
    // replaced it in the meantime and a good file must not be renamed away.
    TFileLock lock(file + ".lock", true);
    if (lock.Locked() && ReadHive(file, root, tree) == LoadResult::Corrupt)
        MoveAside(file);
    return TRegKey();
}

// One change: under the hive's lock, read the hive afresh, apply the change and replace the file.
// On success `tree` is the hive as written.
bool ChangeHive(RootKey root, const std::function<bool(TRegKey&)>& apply, TRegKey& tree) {
    std::string file = HiveFile(root);
    // Must come before the lock, whose file lies in the same folder.
    MakeFolders(file);
    // The lock is a file of its own because each save puts a new file in the hive's place, and a
    // lock on the old one would no longer keep anyone out.
    TFileLock lock(file + ".lock", true);
    if (!lock.Locked()) {
        // EWOULDBLOCK means the wait ran out while another holder kept the lock. Other errors,
        // such as a refused open, leave gLockedFile alone.
        if (lock.Error() == EWOULDBLOCK)
            gLockedFile = file + ".lock";
        return false;
    }
    TRegKey fresh;
    switch (ReadHive(file, root, fresh)) {
    case LoadResult::Ok:
        break;
    // Once the bad file is out of the way, the change is applied to the empty tree that ParseHive
    // left.
    case LoadResult::Corrupt:
        if (!MoveAside(file))
            return false;
        break;
    case LoadResult::Unreadable:
        return false; // never replace what we could not read
    }
    // A change that reports false ends here with the file untouched; DeleteValue uses this when
    // there is nothing to delete.
    if (!apply(fresh))
        return false;
    if (SaveFileAtomic(file, FormatHive(fresh, RootName(root)), TLinkRule::FollowLinks) != 0)
        return false;
    // Assigned only after the save, so a failed change leaves the caller's copy as it was.
    tree = std::move(fresh);
    return true;
}

// Returns null at the first missing name; an empty list gives the root itself.
TRegKey* FindKey(TRegKey& root, const std::vector<std::string>& names) {
    TRegKey* key = &root;
    for (const auto& name : names) {
        key = key->FindChild(name);
        if (!key)
            return nullptr;
    }
    return key;
}

TRegKey& MakeKey(TRegKey& root, const std::vector<std::string>& names) {
    TRegKey* key = &root;
    for (const auto& name : names)
        key = &key->Child(name);
    return *key;
}

bool ValidName(const std::string& name) {
    // The length 3 is needed: without it the view would end before the NUL. A name with one of
    // these characters would break the line-based hive text.
    return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

} // namespace

// The tree is a snapshot: what other programs write later shows up only after the next open or
// this object's next successful change.
struct TRegistry::State {
    TRegKey Tree;
    std::vector<std::string> Path;
    bool Open = false;
    bool Writable = false;

    const TRegKey* Current() const {
        // Looked up by name on each call, because a change replaces the tree and a stored pointer
        // would dangle. The cast only serves FindKey's signature; the result is const again.
        return Open ? FindKey(const_cast<TRegKey&>(Tree), Path) : nullptr;
    }
    const TRegValue* Value(const std::string& name) const {
        const TRegKey* key = Current();
        return key ? key->FindValue(name) : nullptr;
    }
};

void SetHiveFile(RootKey root, const std::string& path) {
    std::lock_guard<std::mutex> guard(gHiveMutex);
    gHiveOverride[root == RootKey::CurrentUser ? 0 : 1] = path;
}

std::string HiveFile(RootKey root) {
    {
        std::lock_guard<std::mutex> guard(gHiveMutex);
        const std::string& path = gHiveOverride[root == RootKey::CurrentUser ? 0 : 1];
        // The copy for the caller is made while the guard is still held.
        if (!path.empty())
            return path;
    }
    return DefaultHiveFile(root);
}

TRegistry::TRegistry(RootKey root, bool fullAccess)
    : FRoot(root), FFullAccess(fullAccess), FState(new State) {}

TRegistry::~TRegistry() {
    // State is complete only in this file, so the delete has to stand here.
    delete FState;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    // Closing first means that a failed open leaves no key open, not the previous one.
    CloseKey();
    std::vector<std::string> names;
    if (!SplitKeyPath(key, names))
        return false;
    // Checked before anything is read, so full access is refused even for a key that exists.
    if (FFullAccess && !MayReplaceFile(HiveFile(FRoot)))
        return false;
    FState->Tree = LoadHive(FRoot);
    if (!FindKey(FState->Tree, names)) {
        if (!canCreate || !FFullAccess)
            return false;
        // Runs on the freshly read tree, so keys that another program has made since LoadHive are
        // kept and reused.
        auto create = [&](TRegKey& tree) {
            MakeKey(tree, names);
            return true;
        };
        if (!ChangeHive(FRoot, create, FState->Tree))
            return false;
    }
    FState->Path = std::move(names);
    FState->Open = true;
    FState->Writable = FFullAccess;
    FCurrentPath = key;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
    CloseKey();
    std::vector<std::string> names;
    if (!SplitKeyPath(key, names))
        return false;
    // Needs no write check and never creates the key; writes are refused afterwards even on an
    // object with full access.
    FState->Tree = LoadHive(FRoot);
    if (!FindKey(FState->Tree, names))
        return false;
    FState->Path = std::move(names);
    FState->Open = true;
    FState->Writable = false;
    FCurrentPath = key;
    return true;
}

void TRegistry::CloseKey() {
    FState->Tree = TRegKey();
    FState->Path.clear();
    FState->Open = false;
    FState->Writable = false;
    FCurrentPath.clear();
}

bool TRegistry::KeyExists(const std::string& key) {
    std::vector<std::string> names;
    if (!SplitKeyPath(key, names))
        return false;
    // Uses a tree of its own, so the open key and its snapshot stay as they are. The path counts
    // from the root, not from the open key.
    TRegKey tree = LoadHive(FRoot);
    return FindKey(tree, names) != nullptr;
}

bool TRegistry::ValueExists(const std::string& name) const {
    return FState->Value(name);
}

RegDataType TRegistry::GetDataType(const std::string& name) const {
    const TRegValue* value = FState->Value(name);
    // Also the answer when no key is open.
    if (!value)
        return RegDataType::None;
    switch (value->Kind) {
    case KindString:
        return RegDataType::String;
    case KindExpandString:
        return RegDataType::ExpandString;
    case KindInteger:
        return RegDataType::Integer;
    case KindBinary:
        return RegDataType::Binary;
    default:
        return RegDataType::Unknown;
    }
}

std::vector<std::string> TRegistry::GetValueNames() const {
    std::vector<std::string> names;
    // Names come in hive order and in their stored spelling; the default value appears as an empty
    // name.
    if (const TRegKey* key = FState->Current())
        for (const auto& value : key->Values())
            names.push_back(value.Name);
    return names;
}

std::vector<std::string> TRegistry::GetKeyNames() const {
    std::vector<std::string> names;
    if (const TRegKey* key = FState->Current())
        for (const auto& child : key->Children())
            names.push_back(child->Name());
    return names;
}

std::string TRegistry::ReadString(const std::string& name) const {
    const TRegValue* value = FState->Value(name);
    if (!value)
        return {};
    if (value->Kind != KindString && value->Kind != KindExpandString)
        throw ERegistryException("Invalid data type for '" + AnsiToUtf8(name) + "'");
    // Expandable text is returned as stored, without expanding anything.
    return value->Data;
}

int32_t TRegistry::ReadInteger(const std::string& name) const {
    const TRegValue* value = FState->Value(name);
    if (!value)
        throw ERegistryException("Failed to get data for '" + AnsiToUtf8(name) + "'");
    if (value->Kind != KindInteger)
        throw ERegistryException("Invalid data type for '" + AnsiToUtf8(name) + "'");
    // A hive may hold an integer as a "hex(4):" list of any length, so the size has to be checked
    // before four bytes are indexed.
    if (value->Data.size() != 4)
        throw ERegistryException("Failed to get data for '" + AnsiToUtf8(name) + "'");
    uint32_t n = 0;
    // From the highest byte down: 2C 01 00 00 gives 0, 0, 1 and then 0x12C, which is 300. The
    // final cast turns FFFFFFFF into -1.
    for (int i = 3; i >= 0; --i)
        n = (n << 8) | static_cast<unsigned char>(value->Data[i]);
    return static_cast<int32_t>(n);
}

std::vector<uint8_t> TRegistry::ReadBinaryData(const std::string& name) const {
    const TRegValue* value = FState->Value(name);
    if (!value)
        throw ERegistryException("Failed to get data for '" + AnsiToUtf8(name) + "'");
    RegDataType type = GetDataType(name);
    // Kinds without a name of their own are handed out as raw bytes too.
    if (type != RegDataType::Binary && type != RegDataType::Unknown)
        throw ERegistryException("Invalid data type for '" + AnsiToUtf8(name) + "'");
    return {value->Data.begin(), value->Data.end()};
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    SetValue(name, KindString, value);
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
    SetValue(name, KindExpandString, value);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
    std::string data(4, '\0');
    auto n = static_cast<uint32_t>(value);
    // Lowest byte first, the layout ReadInteger and FormatHive expect: -2 is stored as FE FF FF
    // FF.
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    SetValue(name, KindInteger, data);
}

void TRegistry::WriteBinaryData(const std::string& name, const std::vector<uint8_t>& value) {
    SetValue(name, KindBinary, std::string(value.begin(), value.end()));
}

bool TRegistry::DeleteValue(const std::string& name) {
    // Asks the snapshot first, which spares the lock and the reread when there is nothing to do.
    if (!FState->Open || !FState->Writable || !FState->Value(name))
        return false;
    bool existed = false;
    auto remove = [&](TRegKey& tree) {
        TRegKey* key = FindKey(tree, FState->Path);
        existed = key && key->DeleteValue(name);
        // False when another program has already removed the value or its key, so no file is
        // written.
        return existed;
    };
    return ChangeHive(FRoot, remove, FState->Tree) && existed;
}

void TRegistry::SetValue(const std::string& name, uint32_t kind, const std::string& data) {
    if (!FState->Open || !FState->Writable || !ValidName(name))
        throw ERegistryException("Failed to set data for '" + AnsiToUtf8(name) + "'");
    auto set = [&](TRegKey& tree) {
        // MakeKey, not FindKey: if another program has removed the key since it was opened, the
        // write makes it again.
        MakeKey(tree, FState->Path).SetValue(TRegValue{name, kind, data});
        return true;
    };
    // An earlier change in this thread, such as a failed create in OpenKey, may have left a name
    // here that would be blamed for this failure.
    gLockedFile.clear();
    if (!ChangeHive(FRoot, set, FState->Tree)) {
        ERegistryException error("Failed to set data for '" + AnsiToUtf8(name) + "'");
        if (!gLockedFile.empty())
            error.SetContext(gLockedFile + " is locked by another program");
        throw error;
    }
}

} // namespace norvanta
