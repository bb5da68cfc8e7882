#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "util/state_files.h"
#include "app/config/config_parser.h"
#include "app/packaging/desktop_entry.h"
#include "app/packaging/metainfo.h"
#include "app/window/session_files.h"
#include "config_test_documents.h"
#include "lib/login_item.h"
#include "temp_home.h"

namespace kelo {
namespace {

Manifest manifest(const std::string& name = "Chat", const std::string& summary = "") {
    return {.product_name = name, .identifier = "org.example.chat", .version = "1.0.0", .summary = summary};
}

TEST(DesktopEntry, ExecArgumentsAreQuotedWhereTheFormatAsks) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/org.example.chat", "/usr/bin/org.example.chat"},
        {"/home/a b/.local/bin/chat", "\"/home/a b/.local/bin/chat\""},
        {"/opt/100%/chat", "/opt/100%%/chat"},
        {"/opt/$HOME/`x`/\"q\"", "\"/opt/\\$HOME/\\`x\\`/\\\"q\\\"\""},
        {"/opt/back\\slash", "\"/opt/back\\\\slash\""},
        {"/opt/it's;(here)", "\"/opt/it's;(here)\""},
    };
    for (const auto& c : cases) {
        const auto quoted = exec_argument(c.path);
        ASSERT_TRUE(quoted.ok()) << c.path;
        EXPECT_EQ(quoted.value(), c.exec) << c.path;
    }
    EXPECT_FALSE(exec_argument("/opt/new\nline").ok());
    EXPECT_FALSE(desktop_entry_text(app_desktop_entry(manifest(), "/opt/new\nline")).ok());
}

TEST(DesktopEntry, ValuesCannotAddLines) {
    const auto text = desktop_entry_text(app_desktop_entry(manifest("Chat\nExec=/bin/evil", "Talk\\now\x01"),
                                                           "/home/a b/bin/chat"));
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value(),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Chat\\nExec=/bin/evil\n"
              "Comment=Talk\\\\now\n"
              // The quoting's backslashes are escaped once more as the value's.
              "Exec=\"/home/a b/bin/chat\"\n"
              "Icon=org.example.chat\n"
              "StartupWMClass=org.example.chat\n"
              "StartupNotify=true\n"
              "Terminal=false\n"
              "Categories=Network;\n");
    const auto quoted = desktop_entry_text(app_desktop_entry(manifest(), "/opt/\"x\"/chat"));
    EXPECT_NE(quoted.value().find("Exec=\"/opt/\\\\\"x\\\\\"/chat\"\n"), std::string::npos) << quoted.value();
}

TEST(Metainfo, NamesTheSiteAndEscapesMarkup) {
    const auto config = parse_kelo_config(test::minimal_config()).value();
    Manifest m = manifest("Chat & <Co>");
    m.main_binary_name = "org.example.chat";
    const std::string xml = appstream_metainfo(m, config);
    EXPECT_NE(xml.find("<id>org.example.chat</id>"), std::string::npos);
    EXPECT_NE(xml.find("<name>Chat &amp; &lt;Co&gt;</name>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<summary>Desktop app for example.com</summary>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<url type=\"homepage\">https://example.com/</url>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">org.example.chat.desktop</launchable>"), std::string::npos);
    EXPECT_NE(xml.find("<binary>org.example.chat</binary>"), std::string::npos);
    EXPECT_NE(appstream_metainfo(manifest("Chat", "Talk <b>"), config).find("<summary>Talk &lt;b&gt;</summary>"),
              std::string::npos);
}

TEST(LoginItem, AppearsStaysUntouchedWhenUnchangedAndGoesWhenOff) {
    test::TempHome home;
    const Manifest app = manifest();
    const std::filesystem::path file = home.root() / "config" / "autostart" / "org.example.chat.desktop";
    ASSERT_EQ(login_item_file(app).value(), file);

    // Off with nothing there is not an error.
    EXPECT_TRUE(update_login_item(app, false, "/usr/bin/chat").ok());
    EXPECT_FALSE(std::filesystem::exists(file));

    ASSERT_TRUE(update_login_item(app, true, "/usr/bin/chat").ok());
    const auto text = read_state_file(file, 1 << 20).value();
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Exec=/usr/bin/chat\n"), std::string::npos);
    EXPECT_NE(text->find("X-GNOME-Autostart-enabled=true\n"), std::string::npos);
    EXPECT_EQ(text->find("[Desktop Entry]\n"), 0u);

    // The same text again leaves the file alone: its time stays where it was put.
    const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(file, long_ago);
    ASSERT_TRUE(update_login_item(app, true, "/usr/bin/chat").ok());
    EXPECT_EQ(std::filesystem::last_write_time(file), long_ago);
    // Another program path is another text.
    ASSERT_TRUE(update_login_item(app, true, "/opt/chat/chat").ok());
    EXPECT_NE(std::filesystem::last_write_time(file), long_ago);
    EXPECT_NE(read_state_file(file, 1 << 20).value()->find("Exec=/opt/chat/chat\n"), std::string::npos);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

    ASSERT_TRUE(update_login_item(app, false, "/opt/chat/chat").ok());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(LoginItem, AnIdentifierThatIsNoFileNameWritesNothing) {
    test::TempHome home;
    for (const char* id : {"", "..", "org/../../x"}) {
        Manifest app = manifest();
        app.identifier = id;
        EXPECT_FALSE(update_login_item(app, true, "/usr/bin/chat").ok()) << id;
    }
    EXPECT_FALSE(std::filesystem::exists(home.root() / "config"));
}

}  // namespace
}  // namespace kelo
