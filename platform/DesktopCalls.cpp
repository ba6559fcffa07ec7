// Each function makes the library calls of one step and turns the library's outcome into plain
// values; none of them decides anything the program's classes decide. Outside any namespace of
// ours on purpose: the desktop module holds this file and nothing of ours (a check of its
// symbols looks for the program's namespace).
#include "platform/DesktopCalls.h"

#include <canberra.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gio/gio.h>
#include <gmime/gmime.h>
#include <memory>
#include <mutex>

static_assert(DesktopSoundNotFound == CA_ERROR_NOTFOUND);

namespace {

char* CopyText(const char* text) {
    return text ? ::strdup(text) : nullptr;
}

void* SoundOpen(const char* applicationName, const char* driver) {
    ca_context* context = nullptr;
    if (ca_context_create(&context) != CA_SUCCESS)
        return nullptr;
    ca_context_change_props(context, CA_PROP_APPLICATION_NAME, applicationName, nullptr);
    if ((*driver && ca_context_set_driver(context, driver) != CA_SUCCESS) ||
        ca_context_open(context) != CA_SUCCESS) {
        ca_context_destroy(context);
        return nullptr;
    }
    return context;
}

// ca_context_play queues the sound and returns; only a sound that cannot be found (or a sound
// system that cannot play at all) is known at once.
int SoundPlayEvent(void* context, const char* eventId) {
    return ca_context_play(static_cast<ca_context*>(context), 0, CA_PROP_EVENT_ID, eventId,
                           nullptr);
}

// Without an event id, since libcanberra looks an event id up in the theme and would never
// reach the file.
int SoundPlayFile(void* context, const char* path) {
    return ca_context_play(static_cast<ca_context*>(context), 0, CA_PROP_MEDIA_FILENAME, path,
                           nullptr);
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

// A failed start of a program gives only its errno, whose system text is the message; a failure
// of GIO's choice of application keeps GIO's message, which names what was missing ("No
// application is registered as handling this file"), with the nearest errno.
int GioFailure(GError* error, char** message) {
    int result;
    if (error->domain == G_SPAWN_ERROR) {
        result = SpawnErrno(error);
    } else {
        result = error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_FOUND ? ENOENT : EIO;
        *message = CopyText(error->message);
    }
    g_error_free(error);
    return result;
}

// Without G_SPAWN_DO_NOT_REAP_CHILD GLib forks twice: the program becomes a child of init,
// nothing waits for it and no zombie is left.
int SpawnDetached(const char* workingDir, char* const* argv, char** message) {
    *message = nullptr;
    GError* error = nullptr;
    if (!g_spawn_async(workingDir, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr,
                       nullptr, nullptr, &error))
        return GioFailure(error, message);
    return 0;
}

int OpenUri(const char* uri, char** message) {
    *message = nullptr;
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error))
        return GioFailure(error, message);
    return 0;
}

// As the desktop starts the editor: field codes, Terminal=true (a terminal emulator runs the
// program) and startup notification included.
int OpenInTextEditor(const char* path, char** message) {
    *message = nullptr;
    GAppInfo* editor = g_app_info_get_default_for_type("text/plain", FALSE);
    if (!editor)
        return -1;
    GList* files = nullptr;
    if (*path)
        files = g_list_append(files, g_file_new_for_path(path));
    GError* error = nullptr;
    const bool ok = g_app_info_launch(editor, files, nullptr, &error);
    g_list_free_full(files, g_object_unref);
    g_object_unref(editor);
    return ok ? 0 : GioFailure(error, message);
}

char* TextEditorName() {
    GAppInfo* editor = g_app_info_get_default_for_type("text/plain", FALSE);
    if (!editor)
        return nullptr;
    char* name = CopyText(g_app_info_get_display_name(editor));
    g_object_unref(editor);
    return name;
}

// GIO takes a command line, which it splits as a shell would after it has replaced its field
// codes: each word goes in single quotes, and a "%" is written "%%" so that none is read as a
// field code. The file list GIO adds ("%f") stays empty.
int SpawnInTerminal(char* const* argv, char** message) {
    *message = nullptr;
    GString* line = g_string_new(nullptr);
    for (char* const* word = argv; *word; ++word) {
        char* quoted = g_shell_quote(*word);
        if (word != argv)
            g_string_append_c(line, ' ');
        for (const char* c = quoted; *c; ++c) {
            if (*c == '%')
                g_string_append_c(line, '%');
            g_string_append_c(line, *c);
        }
        g_free(quoted);
    }
    char* name = g_path_get_basename(argv[0]);
    GError* error = nullptr;
    GAppInfo* program = g_app_info_create_from_commandline(
        line->str, name, G_APP_INFO_CREATE_NEEDS_TERMINAL, &error);
    g_free(name);
    g_string_free(line, TRUE);
    if (!program)
        return GioFailure(error, message);
    const bool ok = g_app_info_launch(program, nullptr, nullptr, &error);
    g_object_unref(program);
    return ok ? 0 : GioFailure(error, message);
}

char* FileUri(const char* path) {
    GFile* file = g_file_new_for_path(path);
    char* text = g_file_get_uri(file);
    char* uri = CopyText(text);
    g_free(text);
    g_object_unref(file);
    return uri;
}

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object)
            g_object_unref(object);
    }
};
template <class T> using GPtr = std::unique_ptr<T, GObjectUnref>;

void AddAddresses(InternetAddressList* list, const TDesktopMailAddress* addresses, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        GPtr<InternetAddress> mailbox(
            internet_address_mailbox_new(addresses[i].Name, addresses[i].Address));
        internet_address_list_add(list, mailbox.get());
    }
}

void SetContent(GMimePart* part, const char* bytes, size_t size) {
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes, size));
    GPtr<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
}

char* BuildMimeMessage(const TDesktopMailMessage* message, size_t* size) {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
    GPtr<GMimeMessage> mime(g_mime_message_new(TRUE));

    if (*message->From.Address)
        AddAddresses(g_mime_message_get_from(mime.get()), &message->From, 1);
    AddAddresses(g_mime_message_get_addresses(mime.get(), GMIME_ADDRESS_TYPE_TO), message->To,
                 message->ToCount);
    AddAddresses(g_mime_message_get_addresses(mime.get(), GMIME_ADDRESS_TYPE_CC), message->Cc,
                 message->CcCount);
    g_mime_message_set_subject(mime.get(), message->Subject, "windows-1252");
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(mime.get(), now);
    g_date_time_unref(now);
    char* id = g_mime_utils_generate_message_id(message->MessageIdDomain);
    g_mime_message_set_message_id(mime.get(), id);
    g_free(id);

    GPtr<GMimeTextPart> text(g_mime_text_part_new_with_subtype("plain"));
    SetContent(GMIME_PART(text.get()), message->Body, message->BodySize);
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(text.get()), "charset", "windows-1252");
    g_mime_part_set_content_encoding(GMIME_PART(text.get()),
                                     g_mime_part_get_best_content_encoding(
                                         GMIME_PART(text.get()), GMIME_ENCODING_CONSTRAINT_7BIT));

    if (message->AttachmentCount == 0) {
        g_mime_message_set_mime_part(mime.get(), GMIME_OBJECT(text.get()));
    } else {
        GPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), GMIME_OBJECT(text.get()));
        for (size_t i = 0; i < message->AttachmentCount; ++i) {
            const TDesktopMailAttachment& attachment = message->Attachments[i];
            GPtr<GMimePart> part(g_mime_part_new_with_type("application", "octet-stream"));
            SetContent(part.get(), attachment.Bytes, attachment.Size);
            g_mime_part_set_filename(part.get(), attachment.FileName);
            g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
            g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part.get()));
        }
        g_mime_message_set_mime_part(mime.get(), GMIME_OBJECT(mixed.get()));
    }

    GPtr<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(mime.get()), nullptr, out.get());
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    *size = bytes->len;
    char* copy = static_cast<char*>(std::malloc(bytes->len + 1));
    if (copy) {
        std::memcpy(copy, bytes->data, bytes->len);
        copy[bytes->len] = '\0';
    }
    return copy;
}

const TDesktopCalls Calls{SoundOpen,      SoundPlayEvent,   SoundPlayFile, SpawnDetached,
                          OpenUri,        OpenInTextEditor, FileUri,       BuildMimeMessage,
                          TextEditorName, SpawnInTerminal};

} // namespace

const TDesktopCalls* NorvantaDesktopCalls() {
    return &Calls;
}
