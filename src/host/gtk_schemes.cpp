// The two URI schemes of the GTK backend: "eluvora" serves the embedded files (the interface
// and the host's test pages), "eluvora-asset" the files under the data folder's "media", to
// the application's own pages only.
#include "host/capabilities.hpp"
#include "host/embedded_files.hpp"
#include "host/gtk_host.hpp"
#include "host/uploads.hpp"

#include <libsoup/soup.h>

namespace eluvora::host::gtk {

namespace {

// Kept as a std::string because the libsoup header calls need a null-terminated char pointer; both
// places that write Access-Control-Allow-Origin use it.
const std::string page_origin_text(PAGE_ORIGIN);

// Picks the one extra header an answer carries: Cors for the asset scheme's refusals, PagePolicy
// for embedded files that were found, None for upload answers and the page scheme's 403 and 404
// answers.
enum class Headers { None, Cors, PagePolicy };

// Answers with the body; with Headers::Cors only the application's pages may read it, with
// Headers::PagePolicy it carries the pages' content policy for the origins given (an HTML
// page's names its inline scripts).
void finish_with(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
                 std::string_view content_type, Headers extra, const PageOrigins& origins = {}) {
    // This must run before the body is moved away below, since the policy of an HTML page is
    // worked out from the body's text.
    const std::string policy = extra != Headers::PagePolicy ? std::string()
                               : content_type.starts_with("text/html") ? page_content_policy(body, origins)
                                                                       : page_content_policy(origins);
    // The body moves to the heap and the GBytes points straight into it, so the bytes are not
    // copied again. The free function deletes the string once the last reference to the bytes
    // goes, which may be well after this function has returned.
    auto* owned = new std::string(std::move(body));
    GBytesPtr bytes(g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer data) { delete static_cast<std::string*>(data); }, owned));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
    // A string_view need not end in a null byte, so a std::string copy supplies the C string for
    // both calls below.
    std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    // The response's type alone is not a header the page sees: WebAssembly.compileStreaming and
    // a fetch's headers read the Content-Type header, which is written here beside the others.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    if (extra == Headers::Cors) soup_message_headers_append(headers, "Access-Control-Allow-Origin", page_origin_text.c_str());
    else if (extra == Headers::PagePolicy) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// One upload body being read from WebKit's stream into its receiver, a block at a time on the
// main loop, so a large file never sits whole in memory on our side.
struct BodyRead {
    // A reference of our own: the reads finish after the scheme callback has returned, and the
    // request must still be there to be answered.
    GObjectPtr<WebKitURISchemeRequest> request;
    GObjectPtr<GInputStream> body;
    std::unique_ptr<UploadReceiver> receiver;
    // One block of 1 << 20 = 1,048,576 bytes, reused by every read. A body of 2,500,000 bytes
    // therefore needs at least three reads with data, then one that returns 0. Its size never
    // changes, so its address holds while a read is pending.
    std::string buffer = std::string(1 << 20, '\0');
};

// Ends an upload whose body read was set up, with success or failure. It takes ownership, so the
// request and stream references go when it returns. The receiver is dropped before the answer is
// sent, so the page hears the outcome only after the file has been let go.
void finish_upload(std::unique_ptr<BodyRead> read, int status, const char* reason, std::string body) {
    read->receiver.reset();  // a receiver still open here abandons its file
    finish_with(read->request.get(), status, reason, std::move(body), "text/plain; charset=utf-8", Headers::None);
}

void read_next(std::unique_ptr<BodyRead> read);

// Completion of one block. It takes back the ownership that read_next released, and each path must
// then pass it on, to finish_upload to answer or to read_next to continue; a path that did neither
// would leave the page's request unanswered.
void on_body_read(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
    GError* raw_error = nullptr;
    gssize count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &raw_error);
    GErrorPtr error(raw_error);
    if (count < 0) {
        std::string message = error ? error->message : std::string(UPLOAD_BROKE_OFF);
        finish_upload(std::move(read), 400, "Bad Request", message);
        return;
    }
    // Zero bytes means the end of the stream, not yet success: the receiver's finish decides
    // whether the upload is complete. Its UPLOAD_BROKE_OFF error is answered with 400, any other
    // with 500.
    if (count == 0) {
        auto size = read->receiver->finish();
        if (!size.ok()) {
            bool short_piece = size.error() == UPLOAD_BROKE_OFF;
            finish_upload(std::move(read), short_piece ? 400 : 500, short_piece ? "Bad Request" : "Internal Server Error",
                          size.error());
            return;
        }
        finish_upload(std::move(read), 200, "OK", "{\"size\":" + std::to_string(size.value()) + "}");
        return;
    }
    // Only the first count bytes are from this read; the rest of the buffer is left over from
    // earlier ones. A last read of 300 bytes passes on 300, not the whole block.
    auto written = read->receiver->write(std::string_view(read->buffer.data(), static_cast<std::size_t>(count)));
    if (!written.ok()) {
        bool too_large = written.error() == UPLOAD_TOO_LARGE;
        finish_upload(std::move(read), too_large ? 413 : 500, too_large ? "Payload Too Large" : "Internal Server Error",
                      written.error());
        return;
    }
    read_next(std::move(read));
}

// Starts one asynchronous read and returns. The next block is asked for only after on_body_read
// has written the last, so blocks arrive in order and a slow disk holds the reading back.
void read_next(std::unique_ptr<BodyRead> read) {
    // These are fetched before the call because C++ does not fix the order in which arguments are
    // evaluated: read.release() might otherwise empty the pointer before it is used.
    GInputStream* body = read->body.get();
    void* buffer = read->buffer.data();
    gsize size = read->buffer.size();
    g_input_stream_read_async(body, buffer, size, G_PRIORITY_DEFAULT, nullptr, on_body_read, read.release());
}

// Words for the status of an UploadRefusal. The number itself is sent unchanged, so a status not
// listed here keeps its number but gets the default phrase.
const char* reason_of(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 409: return "Conflict";
        case 413: return "Payload Too Large";
        default: return "Internal Server Error";
    }
}

}  // namespace

// Takes the already decoded path from on_page_request. Refusals and empty bodies are answered
// before it returns; any other body goes to the read_next loop, which answers later.
void GtkHost::on_upload_request(WebKitURISchemeRequest* request, const std::string& path) {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    // Only the application's own pages send uploads; a page of another origin never gets this
    // far, since it cannot learn a token, but the rule costs nothing.
    if (!m_options.uploads || !has_page_scheme(page) || (origin && std::string_view(origin) != PAGE_ORIGIN)) {
        finish_with(request, 403, "Forbidden", "", "text/plain", Headers::None);
        return;
    }
    // Left empty unless the request states a Content-Length, because libsoup reports 0 when there
    // is none and that would look like a declared empty body.
    std::optional<std::uint64_t> declared;
    if (headers && soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
        declared = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const char* range = headers ? soup_message_headers_get_one(headers, "Content-Range") : nullptr;
    auto begun = m_options.uploads->begin_receive(method ? method : "", path, declared,
                                                  range ? std::optional<std::string_view>(range) : std::nullopt);
    // begin_receive gives either a refusal, with its own status and message, or the receiver for
    // the body; nothing of the body has been read at this point.
    if (auto* refusal = std::get_if<UploadRefusal>(&begun)) {
        finish_with(request, refusal->status, reason_of(refusal->status), refusal->message, "text/plain; charset=utf-8",
                    Headers::None);
        return;
    }
    auto read = std::make_unique<BodyRead>();
    read->request = retain(request);
    read->receiver = std::move(std::get<std::unique_ptr<UploadReceiver>>(begun));
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    if (!body) {
        // WebKit gives no stream for an empty body.
        auto size = read->receiver->finish();
        if (size.ok()) finish_upload(std::move(read), 200, "OK", "{\"size\":0}");
        else finish_upload(std::move(read), 500, "Internal Server Error", size.error());
        return;
    }
    read->body.reset(body);  // the request hands over its reference
    read_next(std::move(read));
}

// Both callbacks get this host as a bare pointer with no destroy notify, so the host must outlive
// the context's use of them.
void GtkHost::register_schemes() {
    webkit_web_context_register_uri_scheme(m_context.get(), PAGE_SCHEME, &GtkHost::on_page_request, this, nullptr);
    webkit_web_context_register_uri_scheme(m_context.get(), ASSET_SCHEME, &GtkHost::on_asset_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_context.get());
    for (const char* scheme : {PAGE_SCHEME, ASSET_SCHEME}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        // Pages and assets have different schemes and so different origins. Enabling CORS lets a
        // page request an asset at all; the Access-Control-Allow-Origin header then lets it read
        // the answer.
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
}

void GtkHost::on_page_request(WebKitURISchemeRequest* request, gpointer host) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    // The slash after the host is part of the test, so a longer host name that merely begins with
    // localhost does not match.
    if (!g_str_has_prefix(uri, "eluvora://localhost/") || !raw_path) {
        finish_with(request, 404, "Not Found", "", "text/plain", Headers::None);
        return;
    }
    // Decoding comes before the upload prefix test and the file lookup, so an escaped and a plain
    // spelling of a path lead to the same place.
    auto path = percent_decode(raw_path);
    if (!path) {
        finish_with(request, 404, "Not Found", "", "text/plain", Headers::None);
        return;
    }
    if (path->starts_with(UPLOAD_PATH_PREFIX)) {
        static_cast<GtkHost*>(host)->on_upload_request(request, *path);
        return;
    }
    // Rewritten in place so that mime_type_for below also sees the .html name, which in turn
    // decides how the content policy is made.
    if (*path == "/") *path = "/index.html";
    auto file = find_embedded_file(*path);
    if (!file) {
        finish_with(request, 404, "Not Found", "", "text/plain", Headers::None);
        return;
    }
    auto data = decompress(*file);
    // The file exists but cannot be unpacked, so the request fails as a load error carrying the
    // message, not as an HTTP status.
    if (!data.ok()) {
        GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, data.error().c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    // The hook is asked on every request, so each page's policy uses the origins in force at that
    // moment; without a hook the list is empty.
    const Hooks& hooks = static_cast<GtkHost*>(host)->m_options.hooks;
    finish_with(request, 200, "OK", std::move(data).value(), mime_type_for(*path), Headers::PagePolicy,
                hooks.page_origins ? hooks.page_origins() : PageOrigins{});
}

void GtkHost::on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* host = static_cast<GtkHost*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    // The view's page says only which page holds the requesting frame; the Origin header
    // says which origin asked (see asset_requester_allowed).
    SoupMessageHeaders* request_headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = request_headers ? soup_message_headers_get_one(request_headers, "Origin") : nullptr;
    if (!g_str_has_prefix(uri, "eluvora-asset://localhost/") || !has_page_scheme(page) || !raw_path ||
        !asset_requester_allowed(origin)) {
        // Refusals carry the CORS header too, so the application's page can read the status and
        // message instead of seeing only a failed fetch.
        finish_with(request, 403, "Forbidden", "", "text/plain", Headers::Cors);
        return;
    }
    // The path goes in as it came, still percent-encoded, unlike in on_page_request.
    auto path = resolve_asset_path(raw_path, host->m_options.data_dir);
    if (!path.ok()) {
        finish_with(request, 403, "Forbidden", path.error(), "text/plain; charset=utf-8", Headers::Cors);
        return;
    }
    GObjectPtr<GFile> file(g_file_new_for_path(path->c_str()));
    // Shared by both calls below. The file is opened only if the query succeeded, so the error is
    // still null when g_file_read gets it, as GLib requires.
    GError* error = nullptr;
    GObjectPtr<GFileInfo> info(
        g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE, G_FILE_QUERY_INFO_NONE, nullptr, &error));
    GObjectPtr<GFileInputStream> stream(info ? g_file_read(file.get(), nullptr, &error) : nullptr);
    GErrorPtr failure(error);
    if (!stream) {
        std::string message = failure ? failure->message : "The file could not be read.";
        finish_with(request, 404, "Not Found", message, "text/plain; charset=utf-8", Headers::Cors);
        return;
    }
    // The file is streamed from disk instead of being loaded into a string, which is why this
    // answer is built here and not by finish_with. The size queried above becomes the response's
    // length.
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(G_INPUT_STREAM(stream.get()), g_file_info_get_size(info.get())));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    std::string type(mime_type_for(*path));
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", page_origin_text.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace eluvora::host::gtk
