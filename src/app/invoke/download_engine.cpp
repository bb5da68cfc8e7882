/*
 * Fetches one file for a page: download_file resolves and checks the target path, builds the
 * requester, then lets get_following_redirects drive the hops, giving each hop a fresh FileReader
 * through the `get` lambda. FileReader sees each response head first and creates a file only for a
 * 2xx answer, opened with O_EXCL so no existing file is ever written. After the loop the last
 * reader's head and errors are checked in a fixed order, then the file is either finished (closed)
 * or discarded (removed). cookie_header_for_url supplies each hop's Cookie header, filtering the
 * store's cookies itself for IP-literal hosts.
 */
#include "app/invoke/download_engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "app/invoke/download_client.h"
#include "util/download_files.h"
#include "util/download_messages.h"
#include "util/log.h"
#include "util/site.h"
#include "util/utf8.h"

namespace kelo {

namespace {

namespace fs = std::filesystem;

// The loop counts from 0, so 10 redirects are followed and a redirect on the 11th response fails.
constexpr int kMaxRedirects = 10;
// Counts every open tried, the first candidate included.
constexpr int kMaxCreateAttempts = 100;

// A redirect is followed only when it also carries a Location; 304 and other 3xx codes are not
// redirects here.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The new file: created new, so nothing that was there before is ever opened for writing.
Result<int> create_download_file(const fs::path& target, const ReservedDownloadNames& reserved, fs::path& candidate) {
    // Names the web view's own downloads hold are passed as the predicate, alongside the files on
    // disk.
    const auto held = [&reserved](const fs::path& path) { return reserved.contains(path); };
    candidate = check_file_or_append(target, held);
    for (int attempt = 1;; ++attempt) {
        // O_EXCL makes a file that appeared since the name was chosen fail with EEXIST instead of
        // being opened; the loop then asks for the next name from the failed one.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return Error{std::string("Failed to create file: ") + std::strerror(errno)};
        if (attempt == kMaxCreateAttempts) return Error{"Failed to create file: no free download filename"};
        candidate = check_file_or_append(candidate, held);
    }
}

// One response of the redirect loop: decides on its head, then streams a wanted body to disk.
class FileReader final : public ResponseReader {
public:
    // `reserved_` is kept by reference, so the reserved-name set must outlive the reader.
    FileReader(const fs::path& target, const ReservedDownloadNames& reserved) : target_(target), reserved_(reserved) {}
    // Only closes when finish or discard has not already taken the descriptor; a close error here
    // goes unreported.
    ~FileReader() override {
        if (fd_ >= 0) ::close(fd_);
    }

    bool head(const ResponseHead& head) override {
        // Kept before any decision, so response() reports refused heads (redirects, error codes)
        // too.
        head_ = head;
        if (is_redirect(head.status) && head.location) return false;
        // No file is made for non-2xx answers, so a redirect chain leaves nothing on disk.
        if (head.status < 200 || head.status > 299) return false;
        auto created = create_download_file(target_, reserved_, candidate_);
        if (!created.ok()) {
            create_error_ = created.error();
            return false;
        }
        fd_ = created.value();
        return true;
    }

    // Called only after head returned true, so fd_ is open. Loops because write may take part of
    // the data; EINTR retries the same bytes, while any other error is saved and stops the
    // transfer.
    bool chunk(std::string_view data) override {
        while (!data.empty()) {
            const ssize_t written = ::write(fd_, data.data(), data.size());
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) {
                write_error_ = std::strerror(errno);
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    // Closing is where a delayed write error shows.
    Status finish() {
        // fd_ becomes -1 before close, so neither discard nor the destructor closes it a second
        // time, even when close fails.
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) return Error{std::string("Failed to finish writing file: ") + std::strerror(errno)};
        return {};
    }

    void discard() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
        std::error_code error;
        // A file that is already gone makes remove return false without an error, so only a real
        // failure is logged; the caller never sees it.
        if (!fs::remove(candidate_, error) && error)
            log_line("Failed to remove partial download " + candidate_.string() + ": " + error.message());
    }

    const ResponseHead& response() const { return head_; }
    const std::optional<Error>& create_error() const { return create_error_; }
    const std::optional<std::string>& write_error() const { return write_error_; }
    const fs::path& file() const { return candidate_; }

private:
    fs::path target_;
    const ReservedDownloadNames& reserved_;
    ResponseHead head_;
    fs::path candidate_;
    int fd_ = -1;
    std::optional<Error> create_error_;
    std::optional<std::string> write_error_;
};

// Seconds since the Unix epoch, on the same scale as the cookies' expiry times compared against
// it.
std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::optional<std::string> cookie_header_for_url(DownloadWindow& window, const Url& url, RequestSite site) {
    // The store answers with every cookie of the address, whoever asks.
    if (has_ip_host(url)) {
        const std::int64_t now = unix_now();
        // A clock set before the epoch sends no cookies rather than guessing expiries.
        if (now < 0) return std::nullopt;
        auto all = window.all_cookies();
        if (!all.ok()) return std::nullopt;
        return cookie_header_value(cookies_for_request(cookies_for_ip_url(all.value(), url, now), site));
    }
    auto found = window.cookies_for_url(url.href());
    // Any store error means no Cookie header, not a failed download.
    return found.ok() ? cookie_header_value(cookies_for_request(std::move(found.value()), site)) : std::nullopt;
}

Status download_file(DownloadWindow& window, DownloadFiles files, const DownloadFileParams& params,
                     const TransferOptions& options) {
    const auto page = [&window](const std::string& script) { return window.evaluate_script(script); };
    const auto toast = [&](DownloadMessage kind) {
        show_toast(page, get_download_message_with_lang(kind, params.language));
    };
    const auto fail = [&](DownloadMessage kind, Error error) -> Status {
        toast(kind);
        return error;
    };

    // The Start toast comes first; CannotSave marks local file problems and Failed network or HTTP
    // ones, while an invalid path or URL returns without a second toast.
    toast(DownloadMessage::Start);
    auto directory = get_download_dir(files.download_dir);
    if (!directory.ok()) return fail(DownloadMessage::CannotSave, directory.error());
    const fs::path target = directory.value() / sanitize_download_filename(params.filename);
    if (!is_valid_utf8(target.native()) || !is_nameable_path(target)) return Error{"Invalid output path"};

    auto parsed = Url::parse(params.url);
    if (!parsed.ok()) return Error{"Invalid URL: " + parsed.error().message};
    // The page scripts call this for the links the user follows.
    const std::optional<std::string> current = window.current_url();
    // The Referer source is the page address only when it shares the origin of the page the window
    // really shows; same-site decisions use the window's current address.
    const Requester requester{.user_agent = params.user_agent,
                              .referer_source = trusted_page_url(params.page_url, current),
                              .page = current ? Url::try_parse(*current) : std::nullopt,
                              .navigation = true};

    auto client = DownloadClient::shared();
    if (!client.ok()) return fail(DownloadMessage::Failed, client.error());

    std::optional<FileReader> reader;
    const auto get = [&](const Url& url, const Headers& headers) {
        // Each hop replaces the previous reader, whose destructor closes any file it opened; after
        // the loop `reader` belongs to the last hop.
        reader.emplace(target, files.reserved);
        const Transfer transfer = client.value()->get(url, headers, *reader, options);
        return Hop{transfer, reader->response()};
    };
    const auto hop = get_following_redirects(window, parsed.value(), requester, get);
    if (!hop.ok()) return fail(DownloadMessage::Failed, hop.error());
    const ResponseHead& head = hop.value().head;
    // No file exists for a non-2xx answer, so there is nothing to discard here.
    if (head.status < 200 || head.status > 299) {
        std::string status = "Download failed with HTTP status " + std::to_string(head.status);
        if (!head.reason_phrase.empty()) status += " " + head.reason_phrase;
        return fail(DownloadMessage::Failed, Error{status});
    }
    if (const auto& error = reader->create_error()) return fail(DownloadMessage::CannotSave, *error);

    // A write error is checked first because it is what stopped the transfer; a network failure
    // comes next; only a clean transfer is closed with finish. `local` marks errors that earn the
    // CannotSave toast.
    std::optional<Error> stream_error;
    bool local = false;
    if (reader->write_error()) {
        stream_error = Error{"Failed to write chunk: " + *reader->write_error()};
        local = true;
    } else if (hop.value().transfer.end == Transfer::End::Failed) {
        stream_error = Error{"Failed to get chunk: " + hop.value().transfer.error};
    } else if (auto finished = reader->finish(); !finished.ok()) {
        stream_error = finished.error();
        local = true;
    }
    if (stream_error) {
        // Removes the partial file in every case, including after finish failed, since fd_ is
        // already -1 then.
        reader->discard();
        if (local) toast(DownloadMessage::CannotSave);
        return *stream_error;
    }
    show_download_finished(page, files.last_download, reader->file(), params.language);
    return {};
}

Result<Hop> get_following_redirects(DownloadWindow& window, Url url, Requester requester,
                                    const std::function<Hop(const Url&, const Headers&)>& get) {
    // Without a page nothing is same-site, and the && below keeps it false without dereferencing
    // the empty page.
    bool same_site_so_far = requester.page.has_value();
    for (int redirects = 0;; ++redirects) {
        // Checked on every hop, so a redirect to another scheme is refused too.
        if (url.scheme() != "http" && url.scheme() != "https") return Error{"Downloads require an HTTP(S) URL"};
        // A chain that went through another site stays cross-site, also when it comes back.
        same_site_so_far = same_site_so_far && same_site(*requester.page, url);
        const RequestSite site{.same_site = same_site_so_far, .navigation = requester.navigation};
        const Headers headers = build_download_headers(cookie_header_for_url(window, url, site), requester.user_agent,
                                                       requester.referer_source, url);
        requester.referer_source.reset();
        for (const auto& [name, value] : headers)
            if (name == "Referer") requester.referer_source = value;

        Hop hop = get(url, headers);
        // A failure before any head ends with the transfer's error; one after the head returns the
        // hop so download_file can judge the partial body.
        if (hop.transfer.end == Transfer::End::Failed && !hop.transfer.head_read) return Error{hop.transfer.error};
        const ResponseHead& head = hop.head;
        if (!is_redirect(head.status) || !head.location) return hop;
        if (redirects == kMaxRedirects) return Error{"Download exceeded 10 redirects"};
        if (!is_header_value(*head.location))
            return Error{"Invalid download redirect: the Location header is not visible ASCII"};
        // Parsed against the current URL, so a relative Location resolves.
        auto next = Url::parse(*head.location, &url);
        if (!next.ok()) return Error{"Invalid download redirect: " + next.error().message};
        url = next.value();
    }
}

}  // namespace kelo
