// Reads a mail message back with GMime for the mail tests: its headers, decoded body and
// attachments, so the tests check what a recipient's mail client would see.
#pragma once

#include <gmime/gmime.h>
#include <string>
#include <vector>

struct ReadAttachment {
    std::string FileName; // UTF-8
    std::string Bytes;
};

struct ReadMessage {
    // Stays false, with everything else empty, when no message could be built, which tells a
    // failed parse from a message with no content.
    bool Parsed = false;
    // A list of pairs instead of a map keeps repeated headers and their order in the message.
    std::vector<std::pair<std::string, std::string>> Headers; // raw names and values
    std::string From, To, Cc, Subject;                        // decoded, UTF-8
    std::string BodyCharset;
    std::string Body; // the body's decoded bytes, as sent
    std::vector<ReadAttachment> Attachments;

    // Header names are compared without regard to ASCII case, so "subject" finds "Subject".
    bool HasHeader(const std::string& name) const {
        for (const auto& header : Headers) {
            if (g_ascii_strcasecmp(header.first.c_str(), name.c_str()) == 0)
                return true;
        }
        return false;
    }
};

// Writing the content to a stream undoes its transfer encoding, such as base64, but leaves the
// character set as it was sent.
inline std::string DecodedContent(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    GMimeStream* out = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, out);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    // The array belongs to the stream, so it is copied before the stream is released. Using its
    // length keeps zero bytes inside an attachment.
    std::string result(reinterpret_cast<const char*>(bytes->data), bytes->len);
    g_object_unref(out);
    return result;
}

inline std::string AddressListText(InternetAddressList* list) {
    if (!list)
        return {};
    // FALSE asks for readable names instead of header-encoded ones. The returned text is the
    // caller's to free.
    char* text = internet_address_list_to_string(list, nullptr, FALSE);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

inline ReadMessage ReadMime(const std::string& raw) {
    g_mime_init();
    ReadMessage result;
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.data(), raw.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    // The parser holds its own reference to the stream, and the finished message outlives both, so
    // they can be released before the message is checked.
    g_object_unref(parser);
    g_object_unref(stream);
    if (!message)
        return result;
    result.Parsed = true;

    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
    for (int i = 0; i < g_mime_header_list_get_count(headers); ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        result.Headers.emplace_back(g_mime_header_get_name(header),
                                    g_mime_header_get_raw_value(header));
    }
    result.From = AddressListText(g_mime_message_get_from(message));
    result.To = AddressListText(g_mime_message_get_to(message));
    result.Cc = AddressListText(g_mime_message_get_cc(message));
    if (const char* subject = g_mime_message_get_subject(message))
        result.Subject = subject;

    GMimePartIter* iter = g_mime_part_iter_new(GMIME_OBJECT(message));
    bool first = true;
    // The first part not marked as an attachment becomes the body, and every later part is listed
    // as an attachment, even an inline one. A text part followed by a CSV file gives a body and
    // one entry.
    auto visit = [&](GMimeObject* object) {
        // Multipart containers are not parts in this sense and are skipped; their children are
        // visited on their own.
        if (!GMIME_IS_PART(object))
            return;
        GMimePart* part = GMIME_PART(object);
        if (first && !g_mime_part_is_attachment(part)) {
            first = false;
            if (const char* charset = g_mime_object_get_content_type_parameter(object, "charset"))
                result.BodyCharset = charset;
            result.Body = DecodedContent(part);
            return;
        }
        // A part without a file name is still listed, with an empty name.
        const char* name = g_mime_part_get_filename(part);
        result.Attachments.push_back({name ? name : "", DecodedContent(part)});
    };
    // A message that is a single part is visited directly; otherwise the iterator walks the tree.
    // There the visit comes before the first advance, or the part the iterator starts on would be
    // lost.
    if (GMIME_IS_PART(g_mime_message_get_mime_part(message))) {
        visit(g_mime_message_get_mime_part(message));
    } else {
        do
            visit(g_mime_part_iter_get_current(iter));
        while (g_mime_part_iter_next(iter));
    }
    g_mime_part_iter_free(iter);
    g_object_unref(message);
    return result;
}
