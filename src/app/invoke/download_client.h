#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "app/invoke/download_request.h"
#include "util/error.h"

namespace kelo {

struct CurlLibrary;

struct ResponseHead {
    long status = 0;
    std::string reason_phrase;  // the standard phrase of the status code
    std::optional<std::string> location;
};

// Takes one response as it arrives: first its head, then its body chunk by chunk.
class ResponseReader {
public:
    virtual ~ResponseReader() = default;
    // False: the body is not wanted, stop here.
    virtual bool head(const ResponseHead& head) = 0;
    // False: the chunk could not be kept, stop here.
    virtual bool chunk(std::string_view data) = 0;
};

// How long a transfer may go without receiving anything, when set its whole length, and the
// proxy it goes through. Without one, libcurl's own choice: the http_proxy, https_proxy and
// no_proxy environment variables (it reads no desktop proxy settings).
struct TransferOptions {
    std::chrono::seconds stall{120};
    std::optional<std::chrono::seconds> total;
    std::optional<std::string> proxy;
};

struct Transfer {
    enum class End { Complete, StoppedByReader, Failed } end = End::Complete;
    bool head_read = false;  // the reader had the head before the end
    std::string error;       // the client's own description, when Failed
};

// The one HTTP client of all downloads: no redirects followed, no Referer added, nothing
// decompressed, certificates checked; a transfer that stalls fails. Safe to use from several
// threads at once.
class DownloadClient {
public:
    // Built on first use; a failure then is kept and returned ever after.
    static Result<DownloadClient*> shared();

    // One GET with exactly these headers (and the client's Accept: */*), streamed into `reader`.
    Transfer get(const Url& url, const Headers& headers, ResponseReader& reader, const TransferOptions& options = {});

private:
    DownloadClient() = default;
    const CurlLibrary* curl_ = nullptr;
    void* share_ = nullptr;
};

// A proxy address as libcurl must be given it to go the way the web view goes: SOCKS5 with the
// host name resolved by the proxy, as GLib's proxies do.
std::string curl_proxy(std::string_view proxy_url);

// "Not Found" for 404, ...; empty for a code without a standard phrase.
std::string_view standard_reason_phrase(long status);

}  // namespace kelo
