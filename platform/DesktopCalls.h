// The calls into the desktop's libraries (libcanberra for event sounds, GIO for starting programs
// and opening documents, GMime for mail messages), and nothing else: every decision about what to
// play, start or send lives in the program's own classes (Sound.h, SystemLauncher.h,
// mail/MailSender.h), which make these calls through a TDesktopCalls table.
//
// The table crosses a shared-object boundary (the window gets it from its desktop module, see
// app/DesktopModule.h), so it is C: plain types only, no class of ours, no exception. The code
// behind it keeps no state of ours; what it holds belongs to the libraries it calls. Texts are
// NUL-terminated; the system's bytes for paths, UTF-8 for texts to show. A text handed back is
// allocated with malloc and belongs to the caller, who frees it with free().
#pragma once

#include <cstddef>

extern "C" {

// One mailbox of a mail message: the name to show (UTF-8, empty for none) and the address.
struct TDesktopMailAddress {
    const char* Name;
    const char* Address;
};

// One attachment: the name the recipient sees (UTF-8, already free of control characters) and
// its bytes.
struct TDesktopMailAttachment {
    const char* FileName;
    const char* Bytes;
    size_t Size;
};

// A mail message for BuildMimeMessage. Counts give the sizes of the arrays.
struct TDesktopMailMessage {
    TDesktopMailAddress From; // Address empty: no From header
    const TDesktopMailAddress* To;
    size_t ToCount;
    const TDesktopMailAddress* Cc;
    size_t CcCount;
    const char* Subject; // UTF-8, encoded as the header needs with Windows-1252 as its charset
    const char* Body;    // Windows-1252, lines ending in LF
    size_t BodySize;
    const char* MessageIdDomain;
    const TDesktopMailAttachment* Attachments;
    size_t AttachmentCount;
};

struct TDesktopCalls {
    // Opens a libcanberra context named `applicationName` on the backend `driver` (empty:
    // libcanberra chooses); null when that fails. A context is never closed: see Sound.cpp.
    void* (*SoundOpen)(const char* applicationName, const char* driver);
    // Starts the theme's event sound `eventId`, or the sound file `path`, and returns at once:
    // libcanberra's code (0 started, DesktopSoundNotFound when there is no such sound).
    int (*SoundPlayEvent)(void* context, const char* eventId);
    int (*SoundPlayFile)(void* context, const char* path);

    // The launches return 0, or the errno of the failure; `*message` is then GIO's own text when
    // the failure is GIO's (no application for a file type), null when the errno's text says it.
    // Starts `argv[0]` (an absolute path) with `argv` (ending in a null) in `workingDir` (null:
    // this process's folder), detached, never through a shell.
    int (*SpawnDetached)(const char* workingDir, char* const* argv, char** message);
    // Opens `uri` in the desktop's default application for it.
    int (*OpenUri)(const char* uri, char** message);
    // Starts the desktop's default application for plain text on the absolute path `path` (empty:
    // no file); -1 when no such application is registered.
    int (*OpenInTextEditor)(const char* path, char** message);
    // The "file:" address of the absolute path `path`.
    char* (*FileUri)(const char* path);

    // The message `message` as MIME text, lines ending in LF, `*size` bytes.
    char* (*BuildMimeMessage)(const TDesktopMailMessage* message, size_t* size);

    // The name (UTF-8) of the desktop's default application for plain text; null when no such
    // application is registered.
    char* (*TextEditorName)();
    // Starts `argv` (`argv[0]` an absolute path, ending in a null) in a terminal emulator, as the
    // desktop starts an application whose entry says Terminal=true; the words reach the program
    // unchanged, never through a shell.
    int (*SpawnInTerminal)(char* const* argv, char** message);
};

// libcanberra's code for a sound that cannot be found.
inline constexpr int DesktopSoundNotFound = -9;

// The table of this build's calls: linked in with the library norvanta_desktop_calls (tests,
// programs that may need the libraries at start) or exported by the desktop module.
const TDesktopCalls* NorvantaDesktopCalls();
}
