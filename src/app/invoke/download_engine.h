#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/invoke/download_client.h"
#include "app/invoke/download_request.h"
#include "util/error.h"
#include "util/last_download.h"
#include "util/reserved_download_names.h"

namespace kelo {

// The page's request: `download_file`'s params.
struct DownloadFileParams {
    std::string url;
    std::string filename;
    std::optional<std::string> language;
    std::optional<std::string> user_agent;
    std::optional<std::string> page_url;
};

// What all downloads share: the folder setting (`download_dir`), the last finished file, and
// the names the web view's own downloads hold.
struct DownloadFiles {
    const std::string& download_dir;
    LastDownload& last_download;
    ReservedDownloadNames& reserved;
};

// What a download asks of the window that started it, from the download's own thread.
class DownloadWindow {
public:
    virtual ~DownloadWindow() = default;
    virtual Status evaluate_script(const std::string& script) = 0;
    // Absent when the window is gone or cannot say.
    virtual std::optional<std::string> current_url() = 0;
    // The cookies the web view's store would send to `url`.
    virtual Result<std::vector<Cookie>> cookies_for_url(const std::string& url) = 0;
    virtual Result<std::vector<Cookie>> all_cookies() = 0;
};

// Fetches one file into the download folder: cookies, user agent and Referer as the page
// would send them following a link, redirects followed here, the body streamed to a new file
// that never replaces an existing one, a partial file removed. Blocks; run it off the main thread.
Status download_file(DownloadWindow& window, DownloadFiles files, const DownloadFileParams& params,
                     const TransferOptions& options = {});

// The last answer of a request that follows redirects: how its transfer ended and its head.
struct Hop {
    Transfer transfer;
    ResponseHead head;
};

// Whom a request goes out for, as its headers tell.
struct Requester {
    std::optional<std::string> user_agent;
    std::optional<std::string> referer_source;  // the page address its Referer is made from
    std::optional<Url> page;                    // the page that asks; without one, nothing is same-site
    bool navigation = false;                    // like a followed link, rather than a part of the page
};

// GETs `url` with the cookies of the web view's store that the requester's page would send,
// its user agent and Referer, and follows up to 10 redirects; `get` makes each request with the
// headers given, into a reader of its own. The answer that ends the loop, or why there is none
// (the download's texts).
Result<Hop> get_following_redirects(DownloadWindow& window, Url url, Requester requester,
                                    const std::function<Hop(const Url&, const Headers&)>& get);

// The Cookie header for `url` from the web view's store, or nothing.
std::optional<std::string> cookie_header_for_url(DownloadWindow& window, const Url& url, RequestSite site);

}  // namespace kelo
