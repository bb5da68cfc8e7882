/*
 * Tests the download path: resolving the folder from the setting or the user-dirs file, turning a
 * proposed name into one safe component of at most 244 bytes, and choosing a free variant with a
 * counter. It also covers toast texts by language, Referer and cookie selection, and proxy
 * handling. The DownloadHome fixture isolates HOME and the locale and proxy variables.
 * DownloadEngine drives download_file against a local HttpTestServer through a PageWindow that
 * records toasts. LastDownload and ReservedDownloadNames are shared between download_file and
 * WebViewDownloads, so names reserved by one route are avoided by the other, and a finished
 * download is remembered for revealing.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <set>

#include "app/invoke/download_engine.h"
#include "app/invoke/download_request.h"
#include "app/window/web_view_downloads.h"
#include "http_test_server.h"
#include "memory_shell.h"
#include "temp_home.h"
#include "util/download_files.h"
#include "util/download_messages.h"
#include "util/utf8.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;
using test::HttpTestServer;

// HOME and the XDG folders inside a fresh folder; the environment is put back afterwards.
class DownloadHome : public ::testing::Test {
protected:
    // Every listed variable is saved and then unset before HOME is pointed at the temporary root.
    // As a result, locale-dependent messages and proxy choice depend only on what each test sets.
    void SetUp() override {
        // No proxy of the machine's: every request goes where the test says.
        for (const char* name : {"HOME", "LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "http_proxy", "HTTPS_PROXY",
                                 "https_proxy", "ALL_PROXY", "all_proxy", "NO_PROXY", "no_proxy"}) {
            const char* value = std::getenv(name);
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
        ::setenv("HOME", home_.root().c_str(), 1);
    }
    void TearDown() override {
        // A saved nullopt means the variable was absent, so it is unset again rather than set to
        // an empty value.
        for (const auto& [name, value] : saved_) value ? (void)::setenv(name.c_str(), value->c_str(), 1) : (void)::unsetenv(name.c_str());
    }

    // Creates missing parent folders and writes "old", so later checks can tell an untouched
    // existing file from a downloaded one.
    fs::path touch(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "old";
        return path;
    }

    test::TempHome home_;
    // An optional value lets TearDown tell a variable that was unset apart from one that held an
    // empty string.
    std::map<std::string, std::optional<std::string>> saved_;
};

std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

using DownloadFolder = DownloadHome;

// An empty setting means Downloads under home. "~" and "~/" mean home itself, and anything else
// must be absolute or start with "~/" followed by a relative path. The embedded NUL case is
// refused rather than cut at the NUL.
TEST_F(DownloadFolder, ResolvesSettingsAndCreatesTheFolder) {
    const fs::path home = home_.root();
    const struct {
        std::string setting;
        std::string expected;  // a path under home, or "error: ..."
    } cases[] = {
        {"", (home / "Downloads").string()},
        {"~", home.string()},
        {"~/", home.string()},
        {"~/Downloads/site", (home / "Downloads/site").string()},
        {(home / "abs/dl").string(), (home / "abs/dl").string()},
        {"relative/dir", "error: Download directory must be an absolute path or ~/path"},
        {"~someone", "error: Download directory must be an absolute path or ~/path"},
        {"~//x", "error: Download directory after ~/ must be relative to the home directory"},
        {std::string("/tmp/a\0b", 8), "error: Download directory must be an absolute path or ~/path"},
    };
    for (const auto& c : cases) {
        const auto result = get_download_dir(c.setting);
        const std::string got = result.ok() ? result.value().string() : "error: " + result.error().message;
        EXPECT_EQ(got, c.expected) << "setting " << c.setting;
        if (result.ok()) {
            // Resolving also creates the folder, so each accepted setting must exist afterwards.
            EXPECT_TRUE(fs::is_directory(got)) << got;
        }
    }
}

TEST_F(DownloadFolder, FollowsTheUserDirsFileAndReportsWhatCannotBeCreated) {
    touch(home_.root() / "config/user-dirs.dirs");
    // touch has already made the config folder, and this overwrites its "old" content with a
    // user-dirs entry that uses $HOME.
    std::ofstream(home_.root() / "config/user-dirs.dirs") << "# made by hand\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n";
    EXPECT_EQ(get_download_dir("").value(), home_.root() / "Fetched");

    const fs::path blocker = touch(home_.root() / "file");
    // A regular file stands where a parent folder should be, so creating the directory fails and
    // the message names the path.
    const auto result = get_download_dir((blocker / "sub").string());
    ASSERT_TRUE(!result.ok());
    EXPECT_TRUE(result.error().message.starts_with("Cannot create download directory " + (blocker / "sub").string() + ": "))
        << result.error().message;
}

// Only the last component after '/' or '\' is kept. Unicode spaces are trimmed as well as ASCII
// ones, and leading dots are dropped. An empty result, or one made only of dots, becomes
// "download". Colons and control bytes pass through.
TEST(DownloadNames, KeepsOneTrimmedComponent) {
    const std::pair<std::string, std::string> cases[] = {
        {"a/b/c.txt", "c.txt"},    {"dir\\file.txt", "file.txt"}, {"  report.pdf \t", "report.pdf"},
        {"folder/", "folder"},     {"a/..", "download"},          {"", "download"},
        {".", "download"},         {"a/ /", "a"},                 {"\u3000名前.txt\u00a0", "名前.txt"},
        {".bashrc", "bashrc"},     {"a:b\x01.txt", "a:b\x01.txt"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(sanitize_download_filename(name), expected) << name;
}

// Builds multi-byte test names, for example 100 copies of the 3-byte "名" for 300 bytes.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Worked limits: 240 'a' + ".pdf" = 244 bytes, and 80 × 3 + 3 (".md") = 243, while 81 characters
// would reach 246. For the emoji, 59 × 4 + 5 (".jpeg") = 241. For é, 1 + 121 × 2 = 243. When the
// part after the dot is too long, the name is cut as a whole: "a." + 242 'a' = 244.
TEST(DownloadNames, LoseLeadingDotsAndFitInOneName) {
    const std::string a300 = std::string(300, 'a');
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        // Hidden, and in the home folder run at the next login.
        {".bash_login", "bash_login"},
        {"..xsessionrc", "xsessionrc"},
        {"...", "download"},
        {"..", "download"},
        {"files/.profile", "profile"},
        {"a/...", "download"},
        {" . .config", "config"},
        {".tar.gz", "tar.gz"},
        {"report.", "report."},
        {"v1.2/notes..txt", "notes..txt"},
        // 244 bytes a name (255 with the web engine's ".wkdownload"): the end of the stem goes, the extension stays.
        {a300 + ".pdf", std::string(240, 'a') + ".pdf"},
        {std::string(244, 'b'), std::string(244, 'b')},
        {std::string(245, 'b'), std::string(244, 'b')},
        {".." + a300 + ".pdf", std::string(240, 'a') + ".pdf"},
        // Never half a character: 2-, 3- and 4-byte ones, cut short of the byte limit.
        {repeated("名", 100) + ".md", repeated("名", 80) + ".md"},
        {repeated("😀", 70) + ".jpeg", repeated("😀", 59) + ".jpeg"},
        {"x" + repeated("é", 200), "x" + repeated("é", 121)},
        // An "extension" that would leave no room for a stem is cut like the rest of the name.
        {"a." + a300, "a." + std::string(242, 'a')},
        {"a." + std::string(240, 'x'), "a." + std::string(240, 'x')},
    };
    for (const auto& c : cases) {
        const std::string name = sanitize_download_filename(c.name);
        EXPECT_EQ(name, c.expected) << c.name;
        // Every result must fit the 244-byte bound and remain valid UTF-8, whatever the case.
        EXPECT_LE(name.size(), 244u) << c.name;
        EXPECT_TRUE(is_valid_utf8(name)) << c.name;
    }
}

// The counter has to fit inside the 244 bytes too. "-1" costs 2 bytes, so 240 'a' drops to 238.
// é*119 + ".txt" is 243 bytes, so adding "-1" would make 245, and one whole é (2 bytes) is dropped
// instead. 名79 + "-10.txt" is exactly 244 and still fits, but "-100" would need 245, so one 名
// goes.
TEST_F(DownloadHome, CountersStayWithinOneName) {
    const fs::path dir = home_.root() / "dl";
    const std::string a240 = std::string(240, 'a');
    const struct {
        std::vector<std::string> present;
        std::string wanted;
        std::string expected;
    } cases[] = {
        // The counter takes the stem's last bytes.
        {{a240 + ".pdf"}, a240 + ".pdf", std::string(238, 'a') + "-1.pdf"},
        {{a240 + ".pdf", std::string(238, 'a') + "-1.pdf"}, a240 + ".pdf", std::string(238, 'a') + "-2.pdf"},
        // A longer number takes one more.
        {{std::string(238, 'a') + "-9.pdf"}, std::string(238, 'a') + "-9.pdf", std::string(237, 'a') + "-10.pdf"},
        // Whole characters only: 118 of them, not 118 and a half.
        {{"x" + repeated("é", 119) + ".txt"}, "x" + repeated("é", 119) + ".txt", "x" + repeated("é", 118) + "-1.txt"},
        {{repeated("名", 80) + ".txt"}, repeated("名", 80) + ".txt", repeated("名", 79) + "-1.txt"},
        {{repeated("名", 79) + "-9.txt"}, repeated("名", 79) + "-9.txt", repeated("名", 79) + "-10.txt"},
        {{repeated("名", 79) + "-99.txt"}, repeated("名", 79) + "-99.txt", repeated("名", 78) + "-100.txt"},
        // No room before a long extension: the counter ends the name, and counts on.
        {{"a." + std::string(242, 'x')}, "a." + std::string(242, 'x'), "a." + std::string(240, 'x') + "-1"},
        {{"a." + std::string(242, 'x'), "a." + std::string(240, 'x') + "-1"}, "a." + std::string(242, 'x'),
         "a." + std::string(240, 'x') + "-2"},
        // Short names as before.
        {{"a.pdf"}, "a.pdf", "a-1.pdf"},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir);
        for (const auto& name : c.present) touch(dir / name);
        // Without a second argument, a path counts as taken when something exists there on disk.
        const fs::path found = check_file_or_append(dir / c.wanted);
        EXPECT_EQ(found, dir / c.expected) << c.wanted;
        EXPECT_LE(found.filename().native().size(), 244u);
    }

    // A long run of taken names ends, every one of them a name the system takes.
    fs::remove_all(dir);
    std::set<fs::path> taken;
    fs::path next = dir / (repeated("名", 80) + ".txt");
    // The name becomes taken only when the set holds it, so the first call returns 名80.txt
    // unchanged. Later calls return 名79 with -1 to -99, then 名78 from -100 onward.
    for (int i = 0; i < 120; ++i) {
        // The predicate replaces the disk lookup, letting the loop mark names taken without
        // depending on the order of files.
        next = check_file_or_append(next, [&](const fs::path& p) { return taken.contains(p); });
        ASSERT_TRUE(taken.insert(next).second) << next;
        touch(next.string() + ".wkdownload");  // fails on a name too long
        ASSERT_TRUE(fs::exists(next.string() + ".wkdownload")) << next;
        touch(next);
    }
    // Trace: the 120th name (i = 119) is 名78-119.txt, which is 234 + 8 = 242 bytes.
    EXPECT_EQ(next.filename(), repeated("名", 78) + "-119.txt");
}

// The counter goes before the last extension, or at the end of the name when there is no dot after
// the first character. A stem that already ends in a dash and digits has that number raised, not
// another one appended: "-05" becomes "-6".
TEST_F(DownloadHome, FreeNamesNeverReuseAnEntry) {
    const fs::path dir = home_.root() / "dl";
    const struct {
        std::vector<std::string> present;
        std::string wanted;
        std::string expected;
    } cases[] = {
        {{}, "report.pdf", "report.pdf"},
        {{"report.pdf"}, "report.pdf", "report-1.pdf"},
        {{"report.pdf", "report-1.pdf"}, "report.pdf", "report-2.pdf"},
        {{"my-file.pdf"}, "my-file.pdf", "my-file-1.pdf"},
        {{"2024-01-05.csv"}, "2024-01-05.csv", "2024-01-6.csv"},
        {{".bashrc"}, ".bashrc", ".bashrc-1"},
        {{"archive.tar.gz"}, "archive.tar.gz", "archive.tar-1.gz"},
        {{"x-4294967295.bin"}, "x-4294967295.bin", "x-4294967295.bin"},
        {{"v-+7.txt"}, "v-+7.txt", "v-8.txt"},
        {{"noext"}, "noext", "noext-1"},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir);
        for (const auto& name : c.present) touch(dir / name);
        EXPECT_EQ(check_file_or_append(dir / c.wanted), dir / c.expected) << c.wanted;
    }
    fs::remove_all(dir);
    fs::create_directories(dir / "folder.d");
    // A directory takes its name just as a file does.
    EXPECT_EQ(check_file_or_append(dir / "folder.d"), dir / "folder-1.d");
    // A link to nothing still holds its name.
    fs::create_symlink(dir / "missing", dir / "link.txt");
    EXPECT_EQ(check_file_or_append(dir / "link.txt"), dir / "link-1.txt");
}

TEST_F(DownloadHome, MessagesFollowTheLanguage) {
    using enum DownloadMessage;
    // The cases fix the exact matching rule: zh-TW and bare zh get Chinese, as does en_HK.UTF-8,
    // while upper-case ZH-cn gets English.
    EXPECT_EQ(get_download_message_with_lang(Start, "zh-TW"), "开始下载中~");
    EXPECT_EQ(get_download_message_with_lang(Failed, "en_HK.UTF-8"), "下载失败~");
    EXPECT_EQ(get_download_message_with_lang(Failed, "ZH-cn"), "Download failed~");
    EXPECT_EQ(get_download_message_with_lang(Saved, "en-US"), "Download successful, saved to download directory~");
    EXPECT_EQ(get_download_message_with_lang(CannotSave, ""), "Cannot save to the download directory~");
    // Without a page language: the first of LANG, LC_ALL, LC_MESSAGES, LANGUAGE that is set.
    EXPECT_EQ(get_download_message_with_lang(SavedClickToShow, std::nullopt), "Download successful, click to show in folder~");
    ::setenv("LC_ALL", "zh_CN.UTF-8", 1);
    // LC_ALL is used only because LANG, which comes earlier in the order, is unset at this point.
    EXPECT_EQ(get_download_message_with_lang(SavedClickToShow, std::nullopt), "下载成功，点击在文件夹中显示~");
    ::setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(get_download_message_with_lang(SavedClickToShow, std::nullopt), "Download successful, click to show in folder~");
    ::setenv("LANG", "", 1);  // set, though empty: still the first
    // An empty but set LANG still wins over LC_ALL, and an empty value gives English. An explicit
    // page language on the next line overrides the environment.
    EXPECT_EQ(get_download_message_with_lang(Start, std::nullopt), "Start downloading~");
    EXPECT_EQ(get_download_message_with_lang(Start, "zh"), "开始下载中~");
}

TEST(DownloadReferer, TrustsOnlyThePageTheViewShows) {
    const struct {
        std::optional<std::string> page_url, current;
        std::optional<std::string> expected;
    } cases[] = {
        {"https://site.test/a?b#c", "https://site.test/other", "https://site.test/a?b#c"},
        {"https://site.test/a", "https://evil.test/", std::nullopt},
        {"https://site.test:8443/a", "https://site.test/", std::nullopt},
        {"https://site.test/a", "kelo://localhost/index.html", std::nullopt},
        {"not a url", "https://site.test/", std::nullopt},
        {std::nullopt, "https://site.test/", std::nullopt},
        {"https://site.test/a", std::nullopt, std::nullopt},
    };
    // The page address is passed on only when its scheme, host and port all match what the view
    // shows. A different port, a custom-scheme current page, an unparsable address or either value
    // missing all yield nullopt.
    for (const auto& c : cases) EXPECT_EQ(trusted_page_url(c.page_url, c.current), c.expected) << c.page_url.value_or("-");
}

TEST(DownloadReferer, StrictOriginWhenCrossOrigin) {
    const auto referer = [](const std::string& source, const std::string& url) -> std::string {
        const auto headers = build_download_headers(std::nullopt, std::nullopt, source, *Url::try_parse(url));
        for (const auto& [name, value] : headers)
            if (name == "Referer") return value;
        return "(none)";
    };
    // Same origin: the full source address without userinfo and fragment. Another origin: only the
    // origin with a trailing slash. Going from https to http, or from a non-HTTP source, gives no
    // Referer at all.
    EXPECT_EQ(referer("https://u:p@site.test/page?q=1#frag", "https://site.test/file.pdf"), "https://site.test/page?q=1");
    EXPECT_EQ(referer("https://site.test/page", "https://cdn.test/file.pdf"), "https://site.test/");
    EXPECT_EQ(referer("http://site.test:8080/page", "https://cdn.test/f"), "http://site.test:8080/");
    EXPECT_EQ(referer("https://site.test/page", "http://site.test/file.pdf"), "(none)");
    EXPECT_EQ(referer("kelo://localhost/", "https://site.test/f"), "(none)");

    const auto headers = build_download_headers("a=1", "Agent\x01", "https://site.test/", *Url::try_parse("https://site.test/f"));
    // A user agent holding a control byte is dropped, leaving Cookie followed by Referer.
    ASSERT_EQ(headers.size(), 2u);  // the agent with a control character is left out
    EXPECT_EQ(headers[0], (std::pair<std::string, std::string>{"Cookie", "a=1"}));
    EXPECT_EQ(headers[1].first, "Referer");
}

TEST(DownloadCookies, IpHostsMatchByAddressSecurityExpiryAndPath) {
    // now is the reference second for expiry: "old" expired one second before it and "later"
    // expires sixty seconds after.
    const std::int64_t now = 1'800'000'000;
    const std::vector<Cookie> store = {
        {.name = "root", .value = "1", .domain = "192.168.1.10", .path = "/"},
        {.name = "app", .value = "2", .domain = ".192.168.1.10", .path = "/app"},
        {.name = "other", .value = "3", .domain = "192.168.1.11", .path = "/"},
        {.name = "secure", .value = "4", .domain = "192.168.1.10", .path = "/", .secure = true},
        {.name = "old", .value = "5", .domain = "192.168.1.10", .path = "/", .expires = now - 1},
        {.name = "later", .value = "6", .domain = "192.168.1.10", .path = "/", .expires = now + 60},
        {.name = "host", .value = "7", .domain = "example.com", .path = "/"},
        {.name = "v6", .value = "8", .domain = "[::1]", .path = "/"},
    };
    const auto names = [&](const std::string& url) {
        std::string out;
        for (const Cookie& c : cookies_for_ip_url(store, *Url::try_parse(url), now)) out += c.name + " ";
        return out;
    };
    // Paths match on whole segments, so /app matches /app/file but not /application. The cookie
    // with the longer path comes first, and the rest follow in store order. Secure cookies go only
    // over https, and a leading dot on the domain still matches the exact address.
    EXPECT_EQ(names("http://192.168.1.10/app/file"), "app root later ");
    EXPECT_EQ(names("http://192.168.1.10/application"), "root later ");
    EXPECT_EQ(names("https://192.168.1.10/app"), "app root secure later ");
    EXPECT_EQ(names("http://192.168.1.11/app/file"), "other ");
    EXPECT_EQ(names("http://[::1]/x"), "v6 ");
    EXPECT_EQ(cookie_header_value({{.name = "a", .value = "1"}, {.name = "b", .value = "2"}}), "a=1; b=2");
    // A value holding a newline turns the whole header into nullopt, and so does an empty list.
    // Otherwise pairs are joined by "; ".
    EXPECT_EQ(cookie_header_value({{.name = "a", .value = "\n"}}), std::nullopt);
    EXPECT_EQ(cookie_header_value({}), std::nullopt);
}

TEST(DownloadCookies, SameSiteAttributesWeighTheRequestAgainstThePage) {
    const std::vector<Cookie> store = {{.name = "strict", .value = "S", .same_site = SameSite::Strict},
                                       {.name = "lax", .value = "L", .same_site = SameSite::Lax},
                                       {.name = "none", .value = "N", .same_site = SameSite::None}};
    const struct {
        RequestSite request;
        std::optional<std::string> header;
    } cases[] = {
        {{.same_site = true, .navigation = true}, "strict=S; lax=L; none=N"},
        {{.same_site = true, .navigation = false}, "strict=S; lax=L; none=N"},
        {{.same_site = false, .navigation = true}, "lax=L; none=N"},
        {{.same_site = false, .navigation = false}, "none=N"},
    };
    // Same-site requests get all three cookies, cross-site navigations get Lax and None, and other
    // cross-site requests get None only.
    for (const auto& c : cases)
        EXPECT_EQ(cookie_header_value(cookies_for_request(store, c.request)), c.header)
            << c.request.same_site << c.request.navigation;
}

// The page of the window that started a download: its address, its cookies and its toasts.
class PageWindow final : public DownloadWindow {
public:
    // current_url reports this value as the page the view shows. Referer trust and the SameSite
    // decision compare against it, and nullopt means no page.
    std::optional<std::string> address = "http://127.0.0.1/page";
    std::vector<Cookie> store;
    // The IP-address tests fill store, which all_cookies returns. The host-name proxy test fills
    // by_url, where an unknown address inserts and returns an empty list.
    std::map<std::string, std::vector<Cookie>> by_url;
    std::vector<std::string> scripts;

    Status evaluate_script(const std::string& script) override {
        scripts.push_back(script);
        return {};
    }
    std::optional<std::string> current_url() override { return address; }
    Result<std::vector<Cookie>> cookies_for_url(const std::string& url) override { return by_url[url]; }
    Result<std::vector<Cookie>> all_cookies() override { return store; }

    // Takes the text between the first two quotes of each script, which is the toast message, and
    // joins the messages with "|".
    std::string toasts() const {
        std::string out;
        for (const auto& script : scripts) {
            const auto start = script.find('"') + 1;
            out += script.substr(start, script.find('"', start) - start) + "|";
        }
        return out;
    }
};

class DownloadEngine : public DownloadHome {
protected:
    // Each call shares window, last, reserved and options with earlier calls in the same test, so
    // names chosen before stay taken. The result is "ok" or the error message.
    std::string run(const std::string& url, const std::string& filename, std::optional<std::string> page_url = std::nullopt,
                    std::optional<std::string> user_agent = std::nullopt) {
        const DownloadFileParams params{.url = url, .filename = filename, .language = "en",
                                        .user_agent = std::move(user_agent), .page_url = std::move(page_url)};
        const std::string folder = dir.string();
        const Status outcome = download_file(window, {folder, last, reserved}, params, options);
        return outcome.ok() ? "ok" : outcome.error().message;
    }
    // Lists the download folder sorted, or nothing when the folder was never created.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        if (fs::exists(dir))
            for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    PageWindow window;
    LastDownload last;
    ReservedDownloadNames reserved;
    TransferOptions options;
    // Tests may point dir at an unmakeable path before calling run, as
    // RejectsBadAddressesBeforeAnyRequest does.
    fs::path dir = home_.root() / "dl";
};

TEST_F(DownloadEngine, FollowsTenRedirectsAndRefusesTheEleventh) {
    HttpTestServer server([](const HttpTestServer::Request& request) {
        // The hop number is the last path segment. Redirecting to the relative "N+1" keeps the
        // /ten/ or /eleven/ prefix, so /ten/ reaches its payload after 10 redirects and /eleven/
        // needs 11.
        const int hop = std::stoi(request.path.substr(request.path.rfind('/') + 1));
        const int limit = request.path.starts_with("/ten/") ? 10 : 11;
        if (hop < limit) return HttpTestServer::redirect(302, std::to_string(hop + 1));  // relative
        return HttpTestServer::ok("payload");
    });
    EXPECT_EQ(run(server.url("/ten/0"), "file.bin"), "ok");
    EXPECT_EQ(read_file(dir / "file.bin"), "payload");
    EXPECT_EQ(last.get(), dir / "file.bin");
    EXPECT_EQ(window.toasts(), "Start downloading~|Download successful, click to show in folder~|");
    EXPECT_EQ(window.scripts.back(), "keloToast(\"Download successful, click to show in folder~\", \"reveal_download\")");

    window.scripts.clear();
    EXPECT_EQ(run(server.url("/eleven/0"), "file.bin"), "Download exceeded 10 redirects");
    EXPECT_EQ(window.toasts(), "Start downloading~|Download failed~|");
    // The refused transfer created no file, so the folder still holds only the first download.
    EXPECT_EQ(files(), std::vector<std::string>{"file.bin"});
}

TEST_F(DownloadEngine, AnswersThatEndTheLoop) {
    HttpTestServer server([](const HttpTestServer::Request& request) -> HttpTestServer::Response {
        if (request.path == "/moved") return {"HTTP/1.1 301 Moved Permanently\r\nContent-Length: 5", "gone!"};
        if (request.path == "/missing") return {"HTTP/1.1 404 Nope\r\nContent-Length: 3", "no!"};
        if (request.path == "/odd") return {"HTTP/1.1 599 Whatever\r\nContent-Length: 0", ""};
        if (request.path == "/ftp") return HttpTestServer::redirect(302, "ftp://127.0.0.1/file");
        if (request.path == "/bad-location") return HttpTestServer::redirect(302, "http://[::1");
        if (request.path == "/empty") return HttpTestServer::ok("");
        return HttpTestServer::ok("x");
    });
    // Non-2xx answers, including 3xx without a followable Location, end the download. The status
    // text comes from the status code, not from the server's reason phrase, and an unknown code
    // gets none.
    const std::pair<std::string, std::string> cases[] = {
        {"/moved", "Download failed with HTTP status 301 Moved Permanently"},
        {"/missing", "Download failed with HTTP status 404 Not Found"},
        {"/odd", "Download failed with HTTP status 599"},
        {"/ftp", "Downloads require an HTTP(S) URL"},
        {"/bad-location", "Invalid download redirect: invalid IPv6 address"},
    };
    for (const auto& [path, expected] : cases) {
        window.scripts.clear();
        EXPECT_EQ(run(server.url(path), "f.txt"), expected);
        EXPECT_EQ(window.toasts(), "Start downloading~|Download failed~|") << path;
    }
    EXPECT_TRUE(files().empty());
    // One request per case, because the redirect to ftp is refused before it is made.
    EXPECT_EQ(server.requests().size(), std::size(cases));  // the ftp address is never asked for

    // An empty body still produces an empty file.
    EXPECT_EQ(run(server.url("/empty"), "empty.txt"), "ok");
    EXPECT_TRUE(fs::exists(dir / "empty.txt"));
    EXPECT_EQ(fs::file_size(dir / "empty.txt"), 0u);
}

TEST_F(DownloadEngine, NeverOverwritesAndNamesTheNextFreeVariant) {
    HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::ok("new"); });
    touch(dir / "report.pdf");
    EXPECT_EQ(run(server.url("/r"), "report.pdf"), "ok");
    // "../../" is stripped by sanitizing, so this lands in the same folder as report-2.pdf rather
    // than outside it.
    EXPECT_EQ(run(server.url("/r"), "../../report.pdf"), "ok");
    EXPECT_EQ(files(), (std::vector<std::string>{"report-1.pdf", "report-2.pdf", "report.pdf"}));
    EXPECT_EQ(read_file(dir / "report.pdf"), "old");
    EXPECT_EQ(read_file(dir / "report-2.pdf"), "new");
    EXPECT_EQ(last.get(), dir / "report-2.pdf");
}

TEST_F(DownloadEngine, RejectsBadAddressesBeforeAnyRequest) {
    // A relative address fails after the start toast but shows no failure toast, unlike the file:
    // scheme below.
    const std::string relative = run("report.pdf", "r.pdf");
    EXPECT_TRUE(relative.starts_with("Invalid URL: ")) << relative;
    EXPECT_EQ(window.toasts(), "Start downloading~|");
    window.scripts.clear();
    EXPECT_EQ(run("file:///etc/passwd", "p"), "Downloads require an HTTP(S) URL");
    EXPECT_EQ(window.toasts(), "Start downloading~|Download failed~|");
    EXPECT_TRUE(run("http://127.0.0.1:1/x", "x").starts_with("Couldn't connect to server"));
    // No port in the address: the scheme's. (curl's text also says how long the refusal took, which varies.)
    const std::string default_port = run("http://127.0.0.1/x", "x");
    EXPECT_TRUE(default_port.starts_with("Couldn't connect to server") && default_port.find(" port 80 ") != std::string::npos)
        << default_port;

    // A folder that cannot be made: the cannot-save toast.
    dir = touch(home_.root() / "plain-file") / "sub";
    window.scripts.clear();
    EXPECT_TRUE(run("http://127.0.0.1/x", "x").starts_with("Cannot create download directory "));
    EXPECT_EQ(window.toasts(), "Start downloading~|Cannot save to the download directory~|");
}

TEST_F(DownloadEngine, SendsThePagesCookiesAgentAndReferer) {
    HttpTestServer server([](const HttpTestServer::Request& request) {
        if (request.path == "/hop") return HttpTestServer::redirect(302, "/file");
        return HttpTestServer::ok("x");
    });
    window.address = server.url("/inbox");
    window.store = {{.name = "sid", .value = "42", .domain = "127.0.0.1", .path = "/"},
                    {.name = "elsewhere", .value = "0", .domain = "127.0.0.2", .path = "/"}};
    EXPECT_EQ(run(server.url("/hop"), "f", server.url("/inbox#top"), "KeloTest/1.0"), "ok");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.headers.at("cookie"), "sid=42");
        EXPECT_EQ(request.headers.at("user-agent"), "KeloTest/1.0");
        EXPECT_EQ(request.headers.at("accept"), "*/*");
        EXPECT_EQ(request.headers.count("accept-encoding"), 0u);
    }
    EXPECT_EQ(requests[0].headers.at("referer"), server.url("/inbox"));
    EXPECT_EQ(requests[1].headers.at("referer"), server.url("/inbox"));  // carried through the redirect

    // A page address of another origin than the one shown lends nothing.
    EXPECT_EQ(run(server.url("/file"), "f", "http://127.0.0.1:1/inbox"), "ok");
    EXPECT_EQ(server.requests().back().headers.count("referer"), 0u);
}

TEST_F(DownloadEngine, StrictCookiesOnlyForThePagesOwnSiteLaxOnesAsForAFollowedLink) {
    HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::ok("x"); });
    window.store = {{.name = "strict", .value = "S1", .domain = "127.0.0.1", .path = "/", .same_site = SameSite::Strict},
                    {.name = "lax", .value = "L1", .domain = "127.0.0.1", .path = "/", .same_site = SameSite::Lax},
                    {.name = "plain", .value = "P1", .domain = "127.0.0.1", .path = "/"}};
    const std::string file = server.url("/file");
    const struct {
        std::optional<std::string> page;
        std::string cookie;
    } cases[] = {
        {server.url("/inbox"), "strict=S1; lax=L1; plain=P1"},
        {"http://127.0.0.1:1/other-port", "strict=S1; lax=L1; plain=P1"},
        {"http://localhost:" + std::to_string(server.port()) + "/", "lax=L1; plain=P1"},
        {"https://127.0.0.1/", "lax=L1; plain=P1"},  // another scheme is another site
        {std::nullopt, "lax=L1; plain=P1"},
    };
    for (const auto& c : cases) {
        window.address = c.page;
        EXPECT_EQ(run(file, "f"), "ok");
        EXPECT_EQ(server.requests().back().headers.at("cookie"), c.cookie) << c.page.value_or("(no page)");
    }
}

TEST_F(DownloadEngine, ARedirectThroughAnotherSiteLeavesTheStrictCookiesBehind) {
    HttpTestServer server([](const HttpTestServer::Request& request) {
        if (request.path == "/file") return HttpTestServer::ok("x");
        // Removing "/to/" leaves an absolute address, so each hop can jump to another host name
        // that reaches the same server.
        return HttpTestServer::redirect(302, request.path.substr(std::string_view("/to/").size()));
    });
    const std::string local = server.url(""), other = "http://localhost:" + std::to_string(server.port());
    window.address = server.url("/inbox");
    window.store = {{.name = "strict", .value = "S1", .domain = "127.0.0.1", .path = "/", .same_site = SameSite::Strict},
                    {.name = "lax", .value = "L1", .domain = "127.0.0.1", .path = "/", .same_site = SameSite::Lax}};
    EXPECT_EQ(run(server.url("/to/" + other + "/to/" + local + "/file"), "f"), "ok");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].headers.at("cookie"), "strict=S1; lax=L1");
    EXPECT_EQ(requests[1].headers.count("cookie"), 0u);  // the store holds none for localhost
    EXPECT_EQ(requests[2].headers.at("cookie"), "lax=L1");
}

// Answers for a site no resolver knows, as a forwarding proxy would, and records what it was asked.
HttpTestServer::Response as_proxy_for_site_invalid(const HttpTestServer::Request& request) {
    if (request.path == "http://site.invalid/hop") return HttpTestServer::redirect(302, "/report.pdf");
    if (request.path == "http://site.invalid/report.pdf") return HttpTestServer::ok("through the proxy");
    return {"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0", ""};
}

TEST_F(DownloadEngine, GoesThroughTheConfiguredProxyElseThroughTheEnvironmentsOne) {
    HttpTestServer proxy(as_proxy_for_site_invalid);
    const std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port());
    window.address = "http://site.invalid/inbox";
    window.by_url["http://site.invalid/report.pdf"] = {
        {.name = "strict", .value = "S1", .domain = "site.invalid", .path = "/", .same_site = SameSite::Strict}};

    // .invalid names never resolve, so this fails at lookup and the proxy sees nothing.
    const std::string unresolved = run("http://site.invalid/hop", "r.pdf");
    EXPECT_NE(unresolved.find("Could not resolve host: site.invalid"), std::string::npos) << unresolved;
    EXPECT_TRUE(proxy.requests().empty());

    options.proxy = proxy_url;
    ::setenv("no_proxy", "*", 1);  // the configured proxy makes no exceptions
    // The proxy receives absolute-form paths. Because the page is site.invalid, the Strict cookie
    // from by_url goes with the redirected request.
    EXPECT_EQ(run("http://site.invalid/hop", "r.pdf", "http://site.invalid/inbox"), "ok");
    EXPECT_EQ(read_file(dir / "r.pdf"), "through the proxy");
    auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "http://site.invalid/hop");
    EXPECT_EQ(requests[1].path, "http://site.invalid/report.pdf");
    EXPECT_EQ(requests[1].headers.at("cookie"), "strict=S1");
    EXPECT_EQ(requests[1].headers.at("referer"), "http://site.invalid/inbox");

    // Without one configured, libcurl's own choice: the environment's.
    options.proxy.reset();
    ::unsetenv("no_proxy");
    ::setenv("http_proxy", proxy_url.c_str(), 1);
    EXPECT_EQ(run("http://site.invalid/report.pdf", "r.pdf"), "ok");
    // The third request comes from the environment's http_proxy.
    EXPECT_EQ(proxy.requests().size(), 3u);
}

TEST(DownloadProxy, SocksFiveLeavesTheHostNameToTheProxyAsTheWebViewDoes) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://127.0.0.1:3128", "http://127.0.0.1:3128"},
        {"https://proxy.example:443", "https://proxy.example:443"},
        {"socks5://u:p@127.0.0.1:1080", "socks5h://u:p@127.0.0.1:1080"},
        {"SOCKS5://127.0.0.1:1080", "socks5h://127.0.0.1:1080"},
        {"socks://127.0.0.1:1080", "socks5h://127.0.0.1:1080"},
        {"socks4a://127.0.0.1:1080", "socks4a://127.0.0.1:1080"},
        {"socks4://127.0.0.1:1080", "socks4://127.0.0.1:1080"},
    };
    // socks5, and the bare socks scheme, are rewritten to socks5h case-insensitively so the proxy
    // resolves names. Every other scheme passes through unchanged.
    for (const auto& [configured, given] : cases) EXPECT_EQ(curl_proxy(configured), given);
}

TEST_F(DownloadEngine, ABrokenBodyLeavesNoFile) {
    HttpTestServer server([](const HttpTestServer::Request&) {
        // The server stops partway through a 200 000-byte body.
        auto response = HttpTestServer::ok(std::string(200'000, 'x'));
        response.cut = true;
        return response;
    });
    const std::string error = run(server.url("/big"), "big.bin");
    EXPECT_TRUE(error.starts_with("Failed to get chunk: ")) << error;
    EXPECT_EQ(window.toasts(), "Start downloading~|");  // the page reports network failures itself
    EXPECT_TRUE(files().empty());
    // A broken body leaves no partial file and does not update the last download.
    EXPECT_EQ(last.get(), std::nullopt);
}

TEST_F(DownloadEngine, AFullDiskLeavesNoFileAndSaysSo) {
    HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::ok(std::string(300'000, 'x')); });
    // A file-size limit fails writes the way a full disk does.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ would otherwise end the process when the limit is hit. With it ignored, the write
    // fails with an error instead.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100'000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const std::string error = run(server.url("/big"), "big.bin");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(error.starts_with("Failed to write chunk: ")) << error;
    EXPECT_EQ(window.toasts(), "Start downloading~|Cannot save to the download directory~|");
    EXPECT_TRUE(files().empty());
}

TEST_F(DownloadEngine, ANameWithANulIsRefusedBeforeAnyFileIsTouched) {
    HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::ok("#!/bin/sh"); });
    const std::string cut("evil\0.sh", 8);
    // The NUL check happens before any request: the server sees nothing and the folder stays
    // empty.
    ASSERT_EQ(run(server.url("/f"), cut), "Invalid output path");
    EXPECT_TRUE(files().empty());
    EXPECT_TRUE(server.requests().empty());
    // The system would see "evil": the name search must not walk through variants it can never name.
    touch(dir / "evil");
    EXPECT_EQ(check_file_or_append(dir / cut), dir / cut);
}

TEST_F(DownloadEngine, ABodyThatBreaksBeforeItsFirstByteIsABodyFailure) {
    // The head promises a body; the connection ends before any of it.
    HttpTestServer server([](const HttpTestServer::Request& request) -> HttpTestServer::Response {
        // The head promises 100 bytes and the connection ends first. For /hop, the redirect is
        // followed anyway.
        if (request.path == "/hop") return {"HTTP/1.1 302 Found\r\nLocation: /file\r\nContent-Length: 100", "x", true};
        return {"HTTP/1.1 200 OK\r\nContent-Length: 100", "x", true};
    });
    for (const char* path : {"/file", "/hop"}) {
        window.scripts.clear();
        const std::string error = run(server.url(path), "f.bin");
        EXPECT_TRUE(error.starts_with("Failed to get chunk: ")) << path << ": " << error;
        EXPECT_EQ(window.toasts(), "Start downloading~|") << path;  // the page reports network failures itself
        EXPECT_TRUE(files().empty()) << path;
    }
    // The redirect was followed without waiting for its body.
    const auto requests = server.requests();
    // Requests in order: /file, /hop, then /file reached through the redirect.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].path, "/file");
}

TEST_F(DownloadEngine, ATransferThatStopsSendingFailsAndLeavesNoFile) {
    // The file is made as the head arrives; then nothing more comes.
    HttpTestServer server([](const HttpTestServer::Request&) -> HttpTestServer::Response {
        return {"HTTP/1.1 200 OK\r\nContent-Length: 100", "x", true, true};
    });
    // With the stall timeout at one second, a stopped transfer fails quickly and its file is
    // removed.
    options.stall = std::chrono::seconds(1);  // the app's is minutes
    const std::string error = run(server.url("/slow"), "slow.bin");
    EXPECT_TRUE(error.starts_with("Failed to get chunk: Timeout was reached")) << error;
    EXPECT_TRUE(files().empty());
}

TEST_F(DownloadEngine, ConcurrentDownloadsOfOneNameTakeDifferentFiles) {
    // Each body is its own path, so four distinct bodies prove four distinct files.
    HttpTestServer server([](const HttpTestServer::Request& request) { return HttpTestServer::ok(request.path); });
    std::vector<std::thread> downloads;
    std::vector<std::string> outcomes(4);
    std::vector<PageWindow> windows(4);
    for (int i = 0; i < 4; ++i)
        downloads.emplace_back([&, i] {
            const DownloadFileParams params{.url = server.url("/" + std::to_string(i)), .filename = "same.txt"};
            const std::string folder = dir.string();
            // All threads share last and reserved. The reservation is what keeps two threads from
            // choosing the same free name before either file exists.
            const Status outcome = download_file(windows[i], {folder, last, reserved}, params);
            outcomes[i] = outcome.ok() ? "ok" : outcome.error().message;
        });
    for (auto& thread : downloads) thread.join();
    EXPECT_EQ(outcomes, std::vector<std::string>(4, "ok"));
    EXPECT_EQ(files(), (std::vector<std::string>{"same-1.txt", "same-2.txt", "same-3.txt", "same.txt"}));
    std::set<std::string> bodies;
    for (const auto& name : files()) bodies.insert(read_file(dir / name));
    EXPECT_EQ(bodies.size(), 4u);
}

TEST_F(DownloadHome, NamesOfDownloadsStillUnderWayAreTaken) {
    test::MemoryShell shell;
    EXPECT_TRUE(shell.create_window({.label = "kelo"}).ok());
    LastDownload last;
    ReservedDownloadNames reserved;
    const fs::path dir = home_.root() / "dl";
    const std::string folder = dir.string();
    WebViewDownloads downloads(shell, {folder, last, reserved});

    // The web view creates its files only later: nothing is on disk yet.
    EXPECT_EQ(downloads.on_start("kelo", "https://site.test/a", "same.txt"), dir / "same.txt");
    EXPECT_EQ(downloads.on_start("kelo", "https://site.test/b", "same.txt"), dir / "same-1.txt");
    EXPECT_EQ(downloads.on_start("kelo", "https://site.test/a", "same.txt"), dir / "same-2.txt");
    // The app's own downloads keep off them too.
    HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::ok("mine"); });
    PageWindow page;
    // download_file treats reserved names as taken, giving same-3.txt although only it exists on
    // disk.
    EXPECT_TRUE(download_file(page, {folder, last, reserved}, {.url = server.url("/s"), .filename = "same.txt"}).ok());
    EXPECT_TRUE(fs::exists(dir / "same-3.txt"));

    // Each finish frees its own name, also when one address is under way twice.
    downloads.on_finish("kelo", "https://site.test/a", dir / "same-2.txt", true);
    EXPECT_EQ(last.get(), dir / "same-2.txt");
    // With no path given, the finish picks the entry still under way for that address, same.txt,
    // and records it as the last download.
    downloads.on_finish("kelo", "https://site.test/a", std::nullopt, true);
    EXPECT_EQ(last.get(), dir / "same.txt");
    EXPECT_FALSE(reserved.contains(dir / "same.txt"));
    EXPECT_TRUE(reserved.contains(dir / "same-1.txt"));
    downloads.on_finish("kelo", "https://site.test/b", std::nullopt, false);
    EXPECT_FALSE(reserved.contains(dir / "same-1.txt"));
    // Every reservation has been released and the web view wrote nothing to disk, so same.txt is
    // free again.
    EXPECT_EQ(downloads.on_start("kelo", "https://site.test/c", "same.txt"), dir / "same.txt");
}

// The app's own downloads and the web view's name a file alike, through sanitize_download_filename and
// check_file_or_append; names that become one after the cut are told apart by the counter.
TEST_F(DownloadEngine, BothRoutesNameFilesAlike) {
    HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::ok("body"); });
    test::MemoryShell shell;
    ASSERT_TRUE(shell.create_window({.label = "kelo"}).ok());
    const fs::path web_dir = home_.root() / "web";
    const std::string web_folder = web_dir.string();
    WebViewDownloads web_view(shell, {web_folder, last, reserved});
    const std::string a300 = std::string(300, 'a');
    const struct {
        std::string proposed;
        std::string expected;
    } cases[] = {
        {".bash_login", "bash_login"},
        {".xsessionrc", "xsessionrc"},
        {"..xsessionrc", "xsessionrc-1"},
        {"...", "download"},
        {a300 + "1.pdf", std::string(240, 'a') + ".pdf"},
        {a300 + "2.pdf", std::string(238, 'a') + "-1.pdf"},
        {repeated("名", 100) + ".txt", repeated("名", 80) + ".txt"},
        {repeated("名", 101) + ".txt", repeated("名", 79) + "-1.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(server.url("/f"), c.proposed), "ok") << c.proposed;
        EXPECT_EQ(last.get(), dir / c.expected) << c.proposed;
        const auto chosen = web_view.on_start("kelo", "https://site.test/f", c.proposed);
        EXPECT_EQ(chosen, web_dir / c.expected) << c.proposed;
        // Touching the chosen file keeps it taken after on_finish releases the reservation, as a
        // file written by the engine would be.
        if (chosen) touch(*chosen);  // the engine writes it later
        web_view.on_finish("kelo", "https://site.test/f", chosen, true);
    }
    // Named after the address when nothing is proposed: the same rule.
    EXPECT_EQ(web_view.on_start("kelo", "https://site.test/d/.profile", std::nullopt), web_dir / "profile");
    std::vector<std::string> expected;
    for (const auto& c : cases) expected.push_back(c.expected);
    std::sort(expected.begin(), expected.end());
    // files() lists only dir, which is the download_file route's folder, so this compares exactly
    // that route's results.
    EXPECT_EQ(files(), expected);

    // With the home folder as the download folder, nothing lands where the shell looks at login.
    const DownloadFileParams params{.url = server.url("/download/.bash_login"), .filename = ".bash_login"};
    const std::string home = "~";
    // The "~" setting resolves to the temporary home, where a leading-dot name must lose its dot.
    ASSERT_TRUE(download_file(window, {home, last, reserved}, params, options).ok());
    EXPECT_EQ(last.get(), home_.root() / "bash_login");
    EXPECT_FALSE(fs::exists(home_.root() / ".bash_login"));
    WebViewDownloads at_home(shell, {home, last, reserved});
    EXPECT_EQ(at_home.on_start("kelo", "https://site.test/x", ".xsessionrc"), home_.root() / "xsessionrc");
}

TEST_F(DownloadHome, EngineDownloadsAreNamedLikeOursAndReported) {
    test::MemoryShell shell;
    for (const char* label : {"kelo", "kelo-1"}) EXPECT_TRUE(shell.create_window({.label = label}).ok());
    LastDownload last;
    ReservedDownloadNames reserved;
    const fs::path dir = home_.root() / "dl";
    const std::string folder = dir.string();
    WebViewDownloads downloads(shell, {folder, last, reserved});
    touch(dir / "report.pdf");

    // With no proposed name, the last path segment of the address is used without
    // percent-decoding.
    EXPECT_EQ(downloads.on_start("kelo-1", "https://site.test/files/Q3%20report.pdf", std::nullopt), dir / "Q3%20report.pdf");
    // A proposed full path keeps only its last component, and report.pdf already exists, so the
    // counter applies.
    EXPECT_EQ(downloads.on_start("kelo-1", "https://site.test/a/report.pdf?x", "/tmp/proposed/report.pdf"), dir / "report-1.pdf");
    EXPECT_EQ(downloads.on_start("kelo", "https://site.test/", std::nullopt), dir / "download");
    // A name no file can have is refused, not cut at its NUL.
    EXPECT_EQ(downloads.on_start("kelo", "https://site.test/e", std::string("evil\0.sh", 8)), std::nullopt);
    EXPECT_FALSE(fs::exists(dir / "evil"));

    // Finished: the chosen file is remembered and offered, in the window that started it.
    downloads.on_finish("kelo-1", "https://site.test/a/report.pdf?x", std::nullopt, true);
    EXPECT_EQ(last.get(), dir / "report-1.pdf");
    EXPECT_EQ(shell.scripts.back(), "keloToast(\"Download successful, click to show in folder~\", \"reveal_download\")");
    // Its window closed meanwhile: the main window hears of it; a failure says so.
    shell.windows.erase("kelo-1");
    downloads.on_finish("kelo-1", "https://site.test/files/Q3%20report.pdf", std::nullopt, false);
    // A failure leaves the last download unchanged.
    EXPECT_EQ(shell.scripts.back(), "keloToast(\"Download failed~\")");
    EXPECT_EQ(last.get(), dir / "report-1.pdf");
    // Not started through us, and no path reported: saved, with nothing to reveal.
    downloads.on_finish("kelo", "https://other.test/x", std::nullopt, true);
    EXPECT_EQ(shell.scripts.back(), "keloToast(\"Download successful, saved to download directory~\")");

    // A folder that cannot be made refuses the download and says so in the page.
    const std::string unmakeable = (touch(home_.root() / "plain") / "sub").string();
    WebViewDownloads blocked(shell, {unmakeable, last, reserved});
    const std::size_t shown = shell.scripts.size();
    // The folder cannot be created, so the start is refused and exactly one cannot-save toast is
    // shown.
    EXPECT_EQ(blocked.on_start("kelo", "https://site.test/f.txt", "f.txt"), std::nullopt);
    ASSERT_EQ(shell.scripts.size(), shown + 1);
    EXPECT_EQ(shell.scripts.back(), "keloToast(\"Cannot save to the download directory~\")");
}

}  // namespace
}  // namespace kelo
