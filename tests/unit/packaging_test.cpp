/*
 * Tests the files the app generates for desktop integration: the .desktop launcher and its Exec
 * quoting, the AppStream metainfo XML, the D-Bus service file, the bus-name check on the
 * identifier, and the autostart login item. Most checks compare whole generated strings, so any
 * change in key order or escaping shows up. Login item tests run inside a TempHome and call
 * update_login_item. From the file already present, that call decides whether to write, rewrite,
 * delete or leave it, using the X-Kelo-Managed mark and the session's on/off keys.
 * desktop_entry_value and desktop_entry_boolean read generated or foreign entries back for these
 * checks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "util/state_files.h"
#include "app/config/config_parser.h"
#include "app/packaging/dbus_service.h"
#include "app/packaging/desktop_entry.h"
#include "app/packaging/metainfo.h"
#include "app/window/session_files.h"
#include "config_test_documents.h"
#include "lib/login_item.h"
#include "temp_home.h"

namespace kelo {
namespace {

// The summary is empty by default, so metainfo falls back to one derived from the config's site.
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
    // A newline cannot be written in an Exec argument, so quoting fails instead of producing one.
    EXPECT_FALSE(exec_argument("/opt/new\nline").ok());
    // The quoting failure propagates through desktop_entry_text, so no entry with a broken Exec
    // line is produced.
    EXPECT_FALSE(desktop_entry_text(app_desktop_entry(manifest(), "/opt/new\nline")).ok());
}

TEST(DesktopEntry, ValuesCannotAddLines) {
    // The name tries to start a new Exec line, and the comment holds a backslash and a control
    // character.
    const auto text = desktop_entry_text(app_desktop_entry(manifest("Chat\nExec=/bin/evil", "Talk\\now\x01"),
                                                           "/home/a b/bin/chat"));
    ASSERT_TRUE(text.ok());
    // The newline becomes the two characters \n, the backslash is doubled and the control
    // character is dropped, so each value stays on its own line.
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
    // The quoted argument for /opt/"x"/chat escapes each inner quote as \"; value escaping then
    // doubles that backslash, giving \\" on the written line.
    EXPECT_NE(quoted.value().find("Exec=\"/opt/\\\\\"x\\\\\"/chat\"\n"), std::string::npos) << quoted.value();
}

TEST(Metainfo, NamesTheSiteAndEscapesMarkup) {
    // The minimal config supplies the example.com site used for the fallback summary and the
    // homepage.
    const auto config = parse_kelo_config(test::minimal_config()).value();
    Manifest m = manifest("Chat & <Co>");
    m.main_binary_name = "org.example.chat";
    const std::string xml = appstream_metainfo(m, config);
    EXPECT_NE(xml.find("<id>org.example.chat</id>"), std::string::npos);
    EXPECT_NE(xml.find("<name>Chat &amp; &lt;Co&gt;</name>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<summary>Desktop app for example.com</summary>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<url type=\"homepage\">https://example.com/</url>"), std::string::npos) << xml;
    // The launchable id is the identifier plus ".desktop", the name of the installed launcher.
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">org.example.chat.desktop</launchable>"), std::string::npos);
    EXPECT_NE(xml.find("<binary>org.example.chat</binary>"), std::string::npos);
    // A manifest summary replaces the fallback and is escaped like the name.
    EXPECT_NE(appstream_metainfo(manifest("Chat", "Talk <b>"), config).find("<summary>Talk &lt;b&gt;</summary>"),
              std::string::npos);
}

TEST(LoginItem, AppearsStaysUntouchedWhenUnchangedAndGoesWhenOff) {
    test::TempHome home;
    const Manifest app = manifest();
    // The login item lives under the home's config folder, in autostart, named after the
    // identifier.
    const std::filesystem::path file = home.root() / "config" / "autostart" / "org.example.chat.desktop";
    ASSERT_EQ(login_item_file(app).value(), file);

    // Off with nothing there is not an error.
    EXPECT_TRUE(update_login_item(app, false, "/usr/bin/chat").ok());
    EXPECT_FALSE(std::filesystem::exists(file));

    // Turning it on writes a launcher-style entry that starts with the group header and carries
    // the autostart key.
    ASSERT_TRUE(update_login_item(app, true, "/usr/bin/chat").ok());
    const auto text = read_state_file(file, 1 << 20).value();
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Exec=/usr/bin/chat\n"), std::string::npos);
    EXPECT_NE(text->find("X-GNOME-Autostart-enabled=true\n"), std::string::npos);
    EXPECT_EQ(text->find("[Desktop Entry]\n"), 0u);

    // The same text again leaves the file alone: its time stays where it was put.
    const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    // The write time is moved a day back, so any rewrite of unchanged text would show up as a new
    // time.
    std::filesystem::last_write_time(file, long_ago);
    ASSERT_TRUE(update_login_item(app, true, "/usr/bin/chat").ok());
    EXPECT_EQ(std::filesystem::last_write_time(file), long_ago);
    // Another program path is another text.
    ASSERT_TRUE(update_login_item(app, true, "/opt/chat/chat").ok());
    // A different program path changes the text, so the file is rewritten.
    EXPECT_NE(std::filesystem::last_write_time(file), long_ago);
    EXPECT_NE(read_state_file(file, 1 << 20).value()->find("Exec=/opt/chat/chat\n"), std::string::npos);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

    // Turning it off removes a file the app wrote.
    ASSERT_TRUE(update_login_item(app, false, "/opt/chat/chat").ok());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(DesktopEntry, LoginItemsAreMarkedAndKeepTheirState) {
    // A plain launcher carries no X- keys at all.
    DesktopEntry entry = app_desktop_entry(manifest(), "/usr/bin/chat");
    const std::string launcher = desktop_entry_text(entry).value();
    EXPECT_EQ(launcher.find("X-"), std::string::npos) << launcher;
    entry.autostart = Autostart{};
    // Default Autostart means enabled and not hidden: the enabled key and the mark are appended,
    // and Hidden appears only when set.
    EXPECT_EQ(desktop_entry_text(entry).value(), launcher + "X-GNOME-Autostart-enabled=true\nX-Kelo-Managed=true\n");
    entry.autostart = Autostart{.enabled = false, .hidden = true};
    EXPECT_EQ(desktop_entry_text(entry).value(),
              launcher + "X-GNOME-Autostart-enabled=false\nHidden=true\nX-Kelo-Managed=true\n");
}

// The accepted cases show the rules. A bus name needs at least two dot-separated elements, none
// empty and none starting with a digit, using only ASCII letters, digits, _ and -, and it must be
// at most 255 characters. So "a." plus 253 b's (255 characters) passes and one more b fails.
TEST(BusService, OnlyIdentifiersThatAreBusNamesGetOne) {
    const struct {
        std::string id;
        bool bus_name;
    } cases[] = {
        {"org.example.chat", true},
        {"org.example-co.Chat_2", true},
        {"_a.-b", true},
        {"chat", false},           // one element
        {"org.example.2chat", false},  // an element starting with a digit
        {"org..chat", false},
        {".org.chat", false},
        {"org.chat.", false},
        {"org.ex ample", false},
        {"org.exämple", false},
        {"", false},
        {"a." + std::string(253, 'b'), true},
        {"a." + std::string(254, 'b'), false},  // longer than 255
    };
    for (const auto& c : cases) EXPECT_EQ(is_bus_name(c.id), c.bus_name) << c.id;

    auto config = parse_kelo_config(test::minimal_config()).value();
    // A bus-name identifier in single-instance mode is activated over the bus.
    EXPECT_TRUE(activated_over_bus(manifest(), config));
    Manifest odd = manifest();
    odd.identifier = "org.example.1chat";
    EXPECT_FALSE(activated_over_bus(odd, config));
    // With no valid bus name, no service file text can be made.
    EXPECT_FALSE(dbus_service_text(odd, "/usr/bin/chat").ok());
    // Each launch is its own process: none can hold the name.
    config.multi_instance = true;
    EXPECT_FALSE(activated_over_bus(manifest(), config));
}

TEST(BusService, StartsTheInstalledProgramAsAServiceWhateverItsPath) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/org.example.chat", "/usr/bin/org.example.chat"},
        {"/home/a b/.local/bin/chat", "'/home/a b/.local/bin/chat'"},
        {"/opt/it's/chat", "'/opt/it'\\''s/chat'"},
        {"/opt/$HOME/100%/\\x", "'/opt/$HOME/100%/\\x'"},
    };
    for (const auto& c : cases) {
        const auto text = dbus_service_text(manifest(), c.path);
        ASSERT_TRUE(text.ok()) << c.path;
        EXPECT_EQ(text.value(), "[D-BUS Service]\nName=org.example.chat\nExec=" + std::string(c.exec) +
                                    " --gapplication-service\n");
    }
    // A newline in the path is rejected, so no extra key line can appear.
    EXPECT_FALSE(dbus_service_text(manifest(), "/opt/new\nName=evil").ok());
}

TEST(DesktopEntry, AnActivatableLauncherSaysSoAndLoginItemsNever) {
    DesktopEntry entry = app_desktop_entry(manifest(), "/usr/bin/chat");
    EXPECT_FALSE(entry.dbus_activatable);  // the login item starts the program itself
    const std::string plain = desktop_entry_text(entry).value();
    entry.dbus_activatable = true;
    const std::string activatable = desktop_entry_text(entry).value();
    // Marking the entry activatable adds DBusActivatable=true.
    EXPECT_EQ(desktop_entry_boolean(activatable, "DBusActivatable"), true);
    // The Exec line stays, for launchers that start programs.
    EXPECT_EQ(desktop_entry_value(activatable, "Exec"), "/usr/bin/chat");
    // A missing key reads as nullopt, not false.
    EXPECT_EQ(desktop_entry_boolean(plain, "DBusActivatable"), std::nullopt);
}

// Comment lines are skipped and CR before LF is dropped. Whitespace around key and value is
// trimmed, the last duplicate wins, 0 reads as false, and only keys in the [Desktop Entry] group
// count.
TEST(DesktopEntry, ValuesAreReadAsGLibReadsThem) {
    const std::string text =
        "# Hidden=true\n"
        "[Desktop Entry]\r\n"
        "Type=Application\n"
        "  Hidden =  true \r\n"
        "X-GNOME-Autostart-enabled=true\n"
        "X-GNOME-Autostart-enabled=0\n"
        "Name=\n"
        "[Desktop Action quit]\n"
        "X-Kelo-Managed=true\n";
    EXPECT_EQ(desktop_entry_value(text, "Type"), "Application");
    // A key present with an empty value reads as an empty string, unlike an absent key.
    EXPECT_EQ(desktop_entry_value(text, "Name"), "");
    EXPECT_EQ(desktop_entry_value(text, "Exec"), std::nullopt);
    EXPECT_EQ(desktop_entry_boolean(text, "Hidden"), true);
    EXPECT_EQ(desktop_entry_boolean(text, "X-GNOME-Autostart-enabled"), false);  // the last one counts
    EXPECT_EQ(desktop_entry_boolean(text, "X-Kelo-Managed"), std::nullopt);      // another group's
    // A value that is not a boolean gives nullopt.
    EXPECT_EQ(desktop_entry_boolean(text, "Type"), std::nullopt);
}

TEST(LoginItem, TouchesOnlyTheAppsOwnFileAndKeepsItOffWhenTheUserTurnedItOff) {
    test::TempHome home;
    const Manifest app = manifest();
    const std::filesystem::path file = home.root() / "config" / "autostart" / "org.example.chat.desktop";
    // Builds the app's own marked entry for a program path with a given autostart state.
    const auto ours = [&](const char* program, Autostart state = {}) {
        DesktopEntry entry = app_desktop_entry(app, program);
        entry.autostart = state;
        return desktop_entry_text(entry).value();
    };
    // Replaces only the first occurrence, and expects it to be present.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    // What versions before the mark wrote.
    const std::string unmarked = desktop_entry_text(app_desktop_entry(app, "/usr/bin/chat")).value() +
                                 "X-GNOME-Autostart-enabled=true\n";
    // An entry with no mark and a different Exec; every case below leaves it exactly as found.
    const std::string theirs =
        "[Desktop Entry]\nType=Application\nName=Chat\nExec=/usr/bin/chat --hidden\nX-GNOME-Autostart-enabled=true\n";
    const std::string theirs_off = replaced(theirs, "enabled=true", "enabled=false");
    const std::string theirs_hidden = theirs + "Hidden=true\n";
    const std::string ours_on = ours("/usr/bin/chat");
    // Session settings turn an entry off in place: GNOME's key, or KDE's Hidden at the end.
    const std::string ours_off = replaced(ours_on, "enabled=true", "enabled=false");
    const std::string ours_hidden = ours_on + "Hidden=true\n";
    const std::string moved_off = replaced(ours("/opt/old/chat"), "enabled=true", "enabled=false");

    // Marked files follow the current program path but keep an off state the user set: GNOME's
    // false stays, and KDE's Hidden is rewritten as hidden=true. Unmarked text is taken as the
    // app's only when it equals the plain launcher for the current path plus the enabled key; the
    // same text for /opt/ is left alone.
    const struct {
        const char* what;
        std::optional<std::string> before;  // nothing: no file
        bool launch_at_login;
        std::optional<std::string> after;   // nothing: no file
    } cases[] = {
        {"no file, off", std::nullopt, false, std::nullopt},
        {"no file, on", std::nullopt, true, ours_on},
        {"ours, on", ours_on, true, ours_on},
        {"ours, off", ours_on, false, std::nullopt},
        {"ours for a program that moved, on", ours("/opt/old/chat"), true, ours_on},
        {"ours turned off by GNOME, on", ours_off, true, ours_off},
        {"ours turned off by KDE, on", ours_hidden, true, ours("/usr/bin/chat", {.hidden = true})},
        {"ours turned off, program moved, on", moved_off, true, ours("/usr/bin/chat", {.enabled = false})},
        {"ours turned off, off", ours_off, false, std::nullopt},
        {"an older version's, on", unmarked, true, ours_on},
        {"an older version's, off", unmarked, false, std::nullopt},
        {"theirs, on", theirs, true, theirs},
        {"theirs, off", theirs, false, theirs},
        {"theirs turned off, on", theirs_off, true, theirs_off},
        {"theirs turned off, off", theirs_off, false, theirs_off},
        {"theirs hidden, on", theirs_hidden, true, theirs_hidden},
        {"theirs hidden, off", theirs_hidden, false, theirs_hidden},
        {"theirs with the mark off, on", theirs + "X-Kelo-Managed=false\n", true, theirs + "X-Kelo-Managed=false\n"},
        {"theirs, the older text for another program, off", replaced(unmarked, "/usr/bin/", "/opt/"), false,
         replaced(unmarked, "/usr/bin/", "/opt/")},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty autostart folder.
        std::filesystem::remove_all(file.parent_path());
        if (c.before) {
            ASSERT_TRUE(write_state_file(file, *c.before).ok()) << c.what;
        }
        EXPECT_TRUE(update_login_item(app, c.launch_at_login, "/usr/bin/chat").ok()) << c.what;
        const auto text = read_state_file(file, 1 << 20);
        ASSERT_TRUE(text.ok()) << c.what;
        // An expected nullopt means the file must be gone afterwards.
        EXPECT_EQ(text.value(), c.after) << c.what;
    }

    // Something there that cannot be read is not known to be the app's: it stays, and the start-up hears why.
    std::filesystem::remove_all(file.parent_path());
    // A folder at the file's path cannot be read as an entry.
    std::filesystem::create_directories(file);
    for (const bool on : {true, false}) {
        const Status outcome = update_login_item(app, on, "/usr/bin/chat");
        ASSERT_FALSE(outcome.ok());
        // Both turning on and turning off fail with the same message, and the folder survives.
        EXPECT_EQ(outcome.error().message, "cannot read " + file.string() + ": not a regular file");
        EXPECT_TRUE(std::filesystem::is_directory(file));
    }
}

TEST(LoginItem, AnIdentifierThatIsNoFileNameWritesNothing) {
    test::TempHome home;
    // An empty id, ".." or an id with slashes is not a plain file name.
    for (const char* id : {"", "..", "org/../../x"}) {
        Manifest app = manifest();
        app.identifier = id;
        EXPECT_FALSE(update_login_item(app, true, "/usr/bin/chat").ok()) << id;
    }
    // Not even the config folder is created when the name is rejected.
    EXPECT_FALSE(std::filesystem::exists(home.root() / "config"));
}

}  // namespace
}  // namespace kelo
