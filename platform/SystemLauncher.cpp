#include "platform/SystemLauncher.h"

#include <cerrno>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvanta {

namespace {

std::string CurrentFolder() {
    std::string buffer(256, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

// A relative path would otherwise be read from the child's working folder, or taken for an
// option by the program that receives it.
std::string Absolute(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return path;
    return CurrentFolder() + "/" + path;
}

// The kernel's own verdict on a file it is asked to run. GLib hands a file that the kernel
// refuses with ENOEXEC to /bin/sh, as execvp does; a program is never run through a shell here,
// so a file that is neither an ELF binary nor a "#!" script is refused as the kernel refuses it.
int ExecutableFormatError(const std::string& file) {
    int fd = ::access(file.c_str(), X_OK) == 0 ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return 0; // the spawn reports why it cannot be run
    char head[4] = {};
    ssize_t n;
    while ((n = ::read(fd, head, sizeof head)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    const bool elf =
        n == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
    const bool script = n >= 2 && head[0] == '#' && head[1] == '!';
    return elf || script ? 0 : ENOEXEC;
}

// The errno behind a failed g_spawn_async.
int SpawnErrno(const GError* error) {
    switch (error->code) {
    case G_SPAWN_ERROR_ACCES:
        return EACCES;
    case G_SPAWN_ERROR_PERM:
        return EPERM;
    case G_SPAWN_ERROR_TOO_BIG:
        return E2BIG;
    case G_SPAWN_ERROR_NOEXEC:
        return ENOEXEC;
    case G_SPAWN_ERROR_NAMETOOLONG:
        return ENAMETOOLONG;
    case G_SPAWN_ERROR_NOENT:
        return ENOENT;
    case G_SPAWN_ERROR_NOMEM:
        return ENOMEM;
    case G_SPAWN_ERROR_NOTDIR:
        return ENOTDIR;
    case G_SPAWN_ERROR_LOOP:
        return ELOOP;
    case G_SPAWN_ERROR_TXTBUSY:
        return ETXTBSY;
    case G_SPAWN_ERROR_NFILE:
        return ENFILE;
    case G_SPAWN_ERROR_MFILE:
        return EMFILE;
    case G_SPAWN_ERROR_INVAL:
        return EINVAL;
    case G_SPAWN_ERROR_ISDIR:
        return EISDIR;
    case G_SPAWN_ERROR_LIBBAD:
        return ELIBBAD;
    default:
        return EIO;
    }
}

// A failed launch. A failed start of a program gives the system's message for its errno; a
// failure of GIO's choice of application keeps GIO's message, which names what was missing ("No
// application is registered as handling this file"), with the nearest errno.
TLaunchResult GioFailure(GError* error) {
    TLaunchResult result;
    if (error->domain == G_SPAWN_ERROR) {
        result = TLaunchResult::Failure(SpawnErrno(error));
    } else {
        result.Error =
            error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_FOUND ? ENOENT : EIO;
        result.Message = error->message;
    }
    g_error_free(error);
    return result;
}

// Starts `app` on the local file `path` (none when empty), as the desktop does: field codes,
// Terminal=true (a terminal emulator runs the program) and startup notification included.
TLaunchResult LaunchApp(GAppInfo* app, const std::string& path) {
    GList* files = nullptr;
    if (!path.empty())
        files = g_list_append(files, g_file_new_for_path(path.c_str()));
    GError* error = nullptr;
    const bool ok = g_app_info_launch(app, files, nullptr, &error);
    g_list_free_full(files, g_object_unref);
    return ok ? TLaunchResult::Success() : GioFailure(error);
}

} // namespace

TLaunchResult TSystemLauncher::StartProgram(const std::string& path,
                                            const std::vector<std::string>& args,
                                            const std::string& workingDir) {
    std::string file;
    if (path.find('/') != std::string::npos)
        file = Absolute(path);
    else if (!path.empty())
        file = FindOnPath(path);
    if (file.empty())
        return TLaunchResult::Failure(ENOENT);
    // GLib reports a working folder it cannot enter without the reason; ask the system first.
    struct stat st {};
    if (!workingDir.empty() && ::stat(workingDir.c_str(), &st) != 0)
        return TLaunchResult::Failure(errno);
    if (!workingDir.empty() && !S_ISDIR(st.st_mode))
        return TLaunchResult::Failure(ENOTDIR);
    if (int error = ExecutableFormatError(file))
        return TLaunchResult::Failure(error);

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(file.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib forks twice: the program becomes a child of init,
    // nothing waits for it and no zombie is left.
    GError* error = nullptr;
    if (!g_spawn_async(workingDir.empty() ? nullptr : workingDir.c_str(), argv.data(), nullptr,
                       G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error))
        return GioFailure(error);
    return TLaunchResult::Success();
}

TLaunchResult TSystemLauncher::OpenDocument(const std::string& pathOrUrl) {
    if (pathOrUrl.empty())
        return TLaunchResult::Failure(ENOENT);
    std::string uri;
    struct stat st {};
    if (::stat(pathOrUrl.c_str(), &st) == 0) {
        GFile* file = g_file_new_for_path(Absolute(pathOrUrl).c_str());
        char* text = g_file_get_uri(file);
        uri = text;
        g_free(text);
        g_object_unref(file);
    } else if (LooksLikeAddress(pathOrUrl)) {
        uri = pathOrUrl;
    } else {
        return TLaunchResult::Failure(errno == 0 ? ENOENT : errno);
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
        return GioFailure(error);
    return TLaunchResult::Success();
}

TLaunchResult TSystemLauncher::OpenInTextEditor(const std::string& path) {
    const std::string file = Absolute(path);
    GAppInfo* editor = g_app_info_get_default_for_type("text/plain", FALSE);
    if (!editor)
        return file.empty() ? TLaunchResult::Failure(ENOENT) : OpenDocument(file);
    TLaunchResult result = LaunchApp(editor, file);
    g_object_unref(editor);
    return result;
}

} // namespace norvanta
