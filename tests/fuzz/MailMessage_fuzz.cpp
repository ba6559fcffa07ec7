// Whatever the texts of a message hold, the MIME message built from them has only the headers the
// builder writes, its one recipient and its one attachment, and reads back whole.
#include "mail/MailSender.h"

#include "../mail/MimeReader.h"

#include <cstdlib>
#include <set>

using namespace norvanta;

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

std::set<std::string> HeaderNames(GMimeObject* object) {
    std::set<std::string> names;
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    for (int i = 0; i < g_mime_header_list_get_count(headers); ++i)
        names.insert(g_mime_header_get_name(g_mime_header_list_get_header_at(headers, i)));
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Fields separated by NUL: subject, sender name, recipient name, file name, body.
    std::string fields[5];
    size_t field = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && field < 4)
            ++field;
        else
            fields[field] += static_cast<char>(data[i]);
    }
    MapiMessage message;
    message.lpszSubject = fields[0];
    message.lpOriginator = {MAPI_ORIG, fields[1], "jo@example.org"};
    message.lpRecips = {{MAPI_TO, fields[2], "SMTP:to@example.org"},
                        {MAPI_BCC, "hidden", "SMTP:hidden@example.org"}};
    message.lpszNoteText = fields[4];
    const std::string raw = BuildMimeMessage(message, {{fields[3], "payload"}});

    const ReadMessage read = ReadMime(raw);
    Check(read.Parsed);
    for (const auto& header : read.Headers) {
        static const std::set<std::string, std::less<>> allowed{
            "Date", "From", "Subject", "To", "Message-Id", "MIME-Version", "Content-Type"};
        Check(allowed.count(header.first) == 1);
    }
    Check(read.Attachments.size() == 1 && read.Attachments[0].Bytes == "payload");

    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.data(), raw.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* parsed = g_mime_parser_construct_message(parser, nullptr);
    Check(parsed != nullptr);
    InternetAddressList* to = g_mime_message_get_to(parsed);
    Check(internet_address_list_length(to) == 1);
    GMimeMultipart* mixed = GMIME_MULTIPART(g_mime_message_get_mime_part(parsed));
    Check(g_mime_multipart_get_count(mixed) == 2);
    for (const auto& name : HeaderNames(g_mime_multipart_get_part(mixed, 1)))
        Check(name == "Content-Type" || name == "Content-Disposition" ||
              name == "Content-Transfer-Encoding");
    g_object_unref(parsed);
    g_object_unref(parser);
    g_object_unref(stream);
    return 0;
}
