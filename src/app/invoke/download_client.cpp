/*
 * Runs a download's HTTP GET through the dynamically loaded libcurl and streams the response to a
 * ResponseReader. shared builds one client per process, whose libcurl share handle lets transfers
 * on different threads reuse DNS entries, TLS sessions and connections under per-kind mutexes. get
 * sets up one easy handle per request; on_header gathers the final response head and delivers it,
 * and on_body hands the body over chunk by chunk, delivering the head first if it is still
 * pending. A reader that refuses the head or a chunk aborts the transfer, which get reports as
 * StoppedByReader, not as a failure.
 */
#include "app/invoke/download_client.h"

#include "app/invoke/curl_library.h"

#include <array>
#include <cctype>
#include <cstring>
#include <mutex>

namespace kelo {

namespace {

// One mutex per kind of shared data, indexed by libcurl's enum; the callbacks ignore the access
// mode, so shared readers also lock exclusively.
std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks;

void lock_share(CURL*, curl_lock_data data, curl_lock_access, void*) { share_locks[data].lock(); }
void unlock_share(CURL*, curl_lock_data data, void*) { share_locks[data].unlock(); }

// Writes the library and share handle into the client only once every step has succeeded, so on
// error they stay untouched and the error is what shared caches.
Result<DownloadClient*> build(DownloadClient* client, const CurlLibrary*& library, void*& share) {
    const auto loaded = curl_library();
    if (!loaded.ok()) return Error{"Failed to build download HTTP client: " + loaded.error().message};
    const CurlLibrary& curl = *loaded.value();
    // curl_global_init must precede other libcurl use; it runs once here because shared builds
    // only once.
    if (const CURLcode code = curl.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        return Error{std::string("Failed to build download HTTP client: ") + curl.easy_strerror(code)};
    CURLSH* handle = curl.share_init();
    if (!handle) return Error{"Failed to build download HTTP client: cannot create a connection share"};
    // The lock callbacks are set before any data kind is shared, since worker threads use this one
    // share handle concurrently.
    curl.share_setopt(handle, CURLSHOPT_LOCKFUNC, lock_share);
    curl.share_setopt(handle, CURLSHOPT_UNLOCKFUNC, unlock_share);
    for (const curl_lock_data data : {CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_CONNECT})
        if (const CURLSHcode code = curl.share_setopt(handle, CURLSHOPT_SHARE, data); code != CURLSHE_OK)
            return Error{std::string("Failed to build download HTTP client: ") + curl.share_strerror(code)};
    library = &curl;
    share = handle;
    return client;
}

// Per-transfer state for both callbacks: head holds the head being read, head_read marks it
// delivered, and stopped records a reader refusal so get can tell that abort from a network error.
struct Exchange {
    ResponseReader& reader;
    ResponseHead head;
    bool head_read = false;
    bool stopped = false;

    bool deliver_head() {
        head_read = true;
        // The phrase comes from the status code, not from the server's status line: the standard
        // text, or empty for an unlisted code.
        head.reason_phrase = std::string(standard_reason_phrase(head.status));
        return reader.head(head);
    }
};

// A new status line starts a new head: informational answers come before the real one. The
// head is decided on as soon as it is complete, so neither a redirect nor a body that breaks
// before its first byte waits for that body.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // Once the head is delivered, any later header lines are trailers and are ignored.
    if (exchange->head_read) return size * count;  // trailers
    if (line.empty()) {
        // A blank line ends a head; a 1xx head such as 100 Continue is skipped, as is one whose
        // status could not be read (0).
        const bool informational = exchange->head.status >= 100 && exchange->head.status < 200;
        if (exchange->head.status != 0 && !informational && !exchange->deliver_head()) {
            exchange->stopped = true;
            // Returning 0 makes libcurl abort with an error; stopped marks that abort as the
            // reader's choice.
            return 0;
        }
    } else if (line.starts_with("HTTP/")) {
        // Starts afresh, so headers of an earlier informational head do not carry over into the
        // final one.
        exchange->head = ResponseHead{};
        const auto space = line.find(' ');
        // Reads the three characters after the first space: "HTTP/1.1 404 Not Found" gives 404,
        // and non-digits give 0.
        if (space != std::string_view::npos) exchange->head.status = std::atol(std::string(line.substr(space + 1, 3)).c_str());
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        const std::string_view name = line.substr(0, colon);
        // Only Location is kept, matched case-insensitively; redirects are not followed, so a 3xx
        // is itself the final head and its target reaches the reader.
        if (name.size() == 8 && strncasecmp(name.data(), "location", 8) == 0) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
            exchange->head.location = std::string(value);
        }
    }
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    // Delivers the head here if the blank-line path did not, as when the status could not be read.
    if (!exchange->head_read && !exchange->deliver_head()) {
        exchange->stopped = true;
        return 0;
    }
    if (!exchange->reader.chunk(std::string_view(data, size * count))) {
        exchange->stopped = true;
        return 0;
    }
    return size * count;
}

}  // namespace

Result<DownloadClient*> DownloadClient::shared() {
    // Initialised once even when downloads start together; later callers get the same answer.
    static DownloadClient client;
    static const Result<DownloadClient*> built = build(&client, client.curl_, client.share_);
    return built;
}

Transfer DownloadClient::get(const Url& url, const Headers& headers, ResponseReader& reader,
                             const TransferOptions& options) {
    Transfer transfer;
    // curl_ is set by build, so get relies on shared() having returned a client.
    const CurlLibrary& library = *curl_;
    CURL* curl = library.easy_init();
    if (!curl) {
        transfer.end = Transfer::End::Failed;
        transfer.error = "cannot create an HTTP request";
        return transfer;
    }
    curl_slist* lines = nullptr;
    // Each header goes as one "Name: value" line; slist_append copies the text, so the temporary
    // string may go.
    for (const auto& [name, value] : headers) lines = library.slist_append(lines, (name + ": " + value).c_str());
    Exchange exchange{reader};
    // Starts empty, so the check after the transfer adds detail only when libcurl wrote some.
    char error[CURL_ERROR_SIZE] = "";
    const std::string address = url.href();
    library.easy_setopt(curl, CURLOPT_URL, address.c_str());
    // Joins the process-wide share, so this transfer reuses connections, DNS entries and TLS
    // sessions.
    library.easy_setopt(curl, CURLOPT_SHARE, share_);
    library.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    library.easy_setopt(curl, CURLOPT_HTTPHEADER, lines);
    // Only http and https are allowed; any other scheme fails.
    library.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Transfers run on worker threads, where libcurl must not use signals for its timeouts.
    library.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    library.easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
    // Nothing received for the stall time, while connecting or after, ends the transfer; a
    // slow link that still delivers goes on.
    library.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.stall.count()));
    // With the line below: slower than 1 byte per second for the whole stall time ends the
    // transfer; with a 30-second stall, 30 silent seconds end it.
    library.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    library.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall.count()));
    // An optional cap on the whole transfer, however fast it goes.
    if (options.total) library.easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(options.total->count()));
    const std::string proxy = options.proxy ? curl_proxy(*options.proxy) : "";
    if (options.proxy) {
        library.easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
        // The web view's proxy makes no exceptions, whatever no_proxy says.
        library.easy_setopt(curl, CURLOPT_NOPROXY, "");
    }
    // A proxy's answer to CONNECT is not the server's head.
    library.easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    library.easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    library.easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    library.easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    library.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    library.easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    // Blocks this worker until the transfer ends; both callbacks run on this thread in the
    // meantime.
    const CURLcode code = library.easy_perform(curl);
    if (code == CURLE_OK) {
        // A body-less answer never reached the body callback.
        if (!exchange.head_read && !exchange.deliver_head()) transfer.end = Transfer::End::StoppedByReader;
    } else if (exchange.stopped) {
        transfer.end = Transfer::End::StoppedByReader;
    } else {
        transfer.end = Transfer::End::Failed;
        transfer.error = library.easy_strerror(code);
        if (*error) transfer.error += std::string(": ") + error;
    }
    // Tells the caller whether the reader saw a head, even when the transfer then failed or was
    // stopped.
    transfer.head_read = exchange.head_read;
    // Freed only after the transfer, since libcurl uses the header list throughout it.
    library.slist_free_all(lines);
    library.easy_cleanup(curl);
    return transfer;
}

std::string curl_proxy(std::string_view proxy_url) {
    const auto separator = proxy_url.find("://");
    if (separator == std::string_view::npos) return std::string(proxy_url);
    std::string scheme(proxy_url.substr(0, separator));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // libcurl's socks5 resolves the host itself; "socks" is GLib's SOCKS5 first.
    if (scheme == "socks5" || scheme == "socks") scheme = "socks5h";
    return scheme + std::string(proxy_url.substr(separator));
}

// The standard reason phrase for a status code, or an empty view for a code not listed here.
std::string_view standard_reason_phrase(long status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return "";
    }
}

}  // namespace kelo
