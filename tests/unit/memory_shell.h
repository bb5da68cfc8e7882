/*
 * Implements the five desktop interfaces with in-memory state, so a test can set up windows,
 * inject failures and then read back what the app did. Windows live in `windows` by label, and
 * `order` keeps their creation order. Most actions append a short line to `log`, while bridge,
 * cookie, notification, tray, shortcut and menu calls fill their own public fields. Asynchronous
 * answers go through post or run_after into a timer queue guarded by a mutex. Nothing queued runs
 * until the test calls advance, which moves a virtual clock and runs due work in time order.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "app/desktop/desktop.h"

namespace kelo::test {

// The desktop in memory: windows are records, posted work waits in a queue, and
// time moves only when a test advances it.
class MemoryShell : public Windows, public WebViews, public DesktopServices, public StatusArea, public MainLoop {
public:
    // Every part of the returned Desktop is this one shell, so a single object answers every kind
    // of call and records it in one place.
    Desktop desktop() { return {*this, *this, *this, *this, *this}; }
    operator Desktop() { return desktop(); }

    // One record per label, created by create_window. `shows` counts show calls, so a test can
    // tell one show from several.
    struct Window {
        WindowPlan plan;
        bool visible = false;
        bool minimized = false;
        bool fullscreen = false;
        bool focused = false;
        std::string url;
        // Only show increments this; hide never lowers it.
        int shows = 0;
    };

    // Sorted by label for lookups. `order` is what window_labels returns, so labels come back in
    // creation order, not sorted.
    std::map<std::string, Window> windows;
    std::vector<std::string> order;
    // While empty, primary_monitor reports that there is no monitor.
    std::optional<MonitorSize> monitor;
    // When set, maximize hands this message to its callback as an error instead of success.
    std::optional<std::string> maximize_refusal;
    bool keeps_on_top = true;  // what the window manager answers a maximize with
    std::vector<std::string> log;  // "show kelo", "hide kelo-1", ...

    // A second window with an existing label is refused and the first is left as it was. A new
    // window's url starts as the plan's start_url.
    Status create_window(const WindowPlan& plan) override {
        if (windows.count(plan.label)) return Error{"exists"};
        windows[plan.label] = Window{.plan = plan, .url = plan.start_url};
        order.push_back(plan.label);
        return {};
    }
    bool has_window(const std::string& label) const override { return windows.count(label) > 0; }
    // Each window's bridge token is its label with a "token-" in front.
    std::optional<BridgeCaller> bridge_caller(std::string_view token) const override {
        // 6 is the length of "token-", so "token-kelo" looks up window "kelo". Anything without
        // the prefix, or naming no window, gives no caller.
        if (!token.starts_with("token-")) return std::nullopt;
        const auto found = windows.find(std::string(token.substr(6)));
        if (found == windows.end()) return std::nullopt;
        // The url is the window's current one, which navigate changes, not necessarily its
        // start_url.
        return BridgeCaller{found->first, found->second.url};
    }
    std::vector<std::string> window_labels() const override { return order; }
    void show(const std::string& label) override {
        // The comma operator puts all three effects under the one if. An unknown label changes
        // nothing and logs nothing.
        if (auto* w = find(label)) w->visible = true, ++w->shows, log.push_back("show " + label);
    }
    void hide(const std::string& label) override {
        if (auto* w = find(label)) w->visible = false, log.push_back("hide " + label);
    }
    void focus(const std::string& label) override {
        if (auto* w = find(label)) w->focused = true, log.push_back("focus " + label);
    }
    void unminimize(const std::string& label) override {
        // Unlike show, hide and focus, unminimizing is not logged.
        if (auto* w = find(label)) w->minimized = false;
    }
    void set_fullscreen(const std::string& label, bool on) override {
        // Logs "fullscreen <label>" or "windowed <label>" depending on `on`.
        if (auto* w = find(label)) w->fullscreen = on, log.push_back(std::string(on ? "fullscreen " : "windowed ") + label);
    }
    // get gives an empty optional for an unknown label, otherwise the named flag, read through a
    // pointer to member.
    std::optional<bool> is_visible(const std::string& label) const override { return get(label, &Window::visible); }
    std::optional<bool> is_minimized(const std::string& label) const override { return get(label, &Window::minimized); }
    std::optional<bool> is_fullscreen(const std::string& label) const override { return get(label, &Window::fullscreen); }
    Result<std::string> current_url(const std::string& label) const override {
        auto found = windows.find(label);
        if (found == windows.end()) return Error{"no window"};
        return found->second.url;
    }
    std::optional<MonitorSize> primary_monitor() const override { return monitor; }

    // Bridge operations, recorded.
    std::map<std::string, double> zoom;
    // Each of these records only what the last successful call stored; a refused call leaves them
    // untouched.
    std::map<std::string, Rgb> background;
    std::vector<std::string> scripts;
    std::vector<std::optional<std::string>> badges;
    std::vector<std::string> opened;
    std::map<std::string, std::size_t> held_downloads;
    std::map<std::string, std::string> page_origins;
    std::optional<WindowStateFlags> saved_flags;
    std::optional<int> exit_status;
    bool dark = false;
    // Forces every call that goes through window_operation to be refused, even for windows that
    // exist.
    bool fail_window_operations = false;

    // Shared gate for bridge operations. It refuses when failures are forced or the label is
    // unknown, and otherwise logs "<what> <label>", for example "zoom kelo".
    Status window_operation(const std::string& label, const std::string& what) {
        if (fail_window_operations || !windows.count(label)) return Error{"refused"};
        log.push_back(what + " " + label);
        return {};
    }
    // The factor is stored only after the gate passes, so a refused call leaves `zoom` as it was.
    Status set_zoom(const std::string& label, double factor) override {
        if (auto done = window_operation(label, "zoom"); !done.ok()) return done;
        zoom[label] = factor;
        return {};
    }
    Status reload(const std::string& label) override { return window_operation(label, "reload"); }
    // Only the sign counts. Any negative step logs "back", while 0 and positive steps log
    // "forward".
    Status step_history(const std::string& label, int step) override {
        return window_operation(label, step < 0 ? "back" : "forward");
    }
    Status evaluate_script(const std::string& label, const std::string& script) override {
        if (auto done = window_operation(label, "evaluate"); !done.ok()) return done;
        scripts.push_back(script);
        return {};
    }
    Status set_background_color(const std::string& label, const Rgb& color) override {
        if (auto done = window_operation(label, "background"); !done.ok()) return done;
        background[label] = color;
        return {};
    }
    // One flag shared by all windows, so is_dark ignores its label and reports the last value set
    // through any window.
    void set_dark(const std::string& label, bool on) override { dark = on, log.push_back("theme " + label); }
    std::optional<bool> is_dark(const std::string&) const override { return dark; }
    void request_close(const std::string& label) override { log.push_back("close " + label); }
    // Pages agree to leave at once, unless a test names one the user stays on.
    std::set<std::string> staying;
    // Answers before returning: true unless the label is in `staying`.
    void ask_to_leave(const std::string& label, std::function<void(bool)> answer) override {
        log.push_back("ask " + label);
        answer(!staying.contains(label));
    }
    void start_dragging(const std::string& label) override { log.push_back("drag " + label); }
    void toggle_maximize(const std::string& label) override { log.push_back("toggle-maximize " + label); }
    void maximize(const std::string& label, std::function<void(Status)> applied) override {
        log.push_back("maximize " + label);
        // Also answered synchronously, unlike reveal_file, cookies and notifications, whose
        // answers wait for advance.
        applied(maximize_refusal ? Status{Error{*maximize_refusal}} : Status{});
    }
    void minimize(const std::string& label) override { log.push_back("minimize " + label); }
    void set_resizable(const std::string& label, bool on) override {
        log.push_back(std::string(on ? "resizable " : "fixed ") + label);
    }
    void print(const std::string& label) override { log.push_back("print " + label); }
    void set_badge(const std::optional<std::string>& text) override { badges.push_back(text); }
    void set_title(const std::string& label, const std::string& title) override {
        if (auto* w = find(label)) w->plan.title = title;
    }
    void show_held_downloads(const std::string& label, std::size_t count) override { held_downloads[label] = count; }
    void show_site_permissions(const std::string& label) override { log.push_back("site-permissions " + label); }
    void show_page_origin(const std::string& label, const std::optional<PageOrigin>& origin) override {
        // Stored as "secure <origin>" or "not secure <origin>", or as an empty string when no
        // origin is given.
        page_origins[label] = origin ? (origin->secure ? "secure " : "not secure ") + origin->origin : "";
    }
    Status open_external(const std::string& url) override {
        opened.push_back(url);
        return {};
    }
    std::vector<std::filesystem::path> revealed;
    // The path is recorded at once, but done is posted, so it runs only on a later advance.
    void reveal_file(const std::filesystem::path& file, std::function<void(Status)> done) override {
        revealed.push_back(file);
        post([done] { done({}); });
    }
    // A cookie store: `cookies_by_url` answers per address, `cookies` is the whole store.
    std::vector<Cookie> cookies;
    std::map<std::string, std::vector<Cookie>> cookies_by_url;
    // The map is read when the posted work runs, not when asked, so a test may fill cookies_by_url
    // after the call and before advance. An unknown address yields an empty list, and operator[]
    // also adds it to the map.
    void cookies_for_url(const std::string& url, std::function<void(Result<std::vector<Cookie>>)> done) override {
        post([this, url, done] { done(cookies_by_url[url]); });
    }
    void all_cookies(std::function<void(Result<std::vector<Cookie>>)> done) override {
        post([this, done] { done(cookies); });
    }

    void save_window_state(WindowStateFlags flags) override { saved_flags = flags; }
    void exit(int status) override { exit_status = status; }

    // A notification server: it answers later, like the real one; `notification_server` is what
    // it can do (nothing: there is none), and `notification_server_changed` tells the app of another.
    std::optional<NotificationServer> notification_server = NotificationServer{.clicks = true};
    // When set, show_notification answers with this error through a post, stores nothing and uses
    // up no number.
    std::optional<std::string> notification_failure;
    NotificationEvents notification_events;
    std::function<void(std::optional<NotificationServer>)> notification_server_changed;
    std::map<std::uint32_t, DesktopNotification> notifications;  // on screen, by number
    std::vector<std::uint32_t> withdrawn;
    std::uint32_t last_notification = 0;
    // Both callbacks are kept so a test can fire clicks, closes and server changes itself. The
    // first report is posted and reads notification_server only when it runs, on the next advance.
    void connect_notifications(NotificationEvents events,
                               std::function<void(std::optional<NotificationServer>)> changed) override {
        notification_events = std::move(events);
        notification_server_changed = std::move(changed);
        post([this] { notification_server_changed(notification_server); });
    }
    // While set, the server's answers wait until the test lets them go.
    bool hold_notification_answers = false;
    std::vector<std::function<void()>> held_notification_answers;
    void show_notification(const DesktopNotification& notification,
                           std::function<void(Result<std::uint32_t>)> shown) override {
        if (notification_failure) return post([this, shown] { shown(Error{*notification_failure}); });
        // Numbers start at 1 and rise by one per shown notification, withdrawn or not. Tests name
        // notifications 1, 2, … on this basis.
        const std::uint32_t number = ++last_notification;
        notifications[number] = notification;
        // A held answer is stored instead of posted, and the test runs it itself whenever it
        // chooses.
        if (hold_notification_answers) return held_notification_answers.push_back([shown, number] { shown(number); });
        post([shown, number] { shown(number); });
    }
    // The number is recorded even if it is not on screen; erasing a missing key leaves the map
    // unchanged.
    void withdraw_notification(std::uint32_t number) override {
        withdrawn.push_back(number);
        notifications.erase(number);
    }

    // The status area: image files it can read by path, a tray at a time, and global shortcuts.
    std::vector<std::string> languages;
    // Keyed by the exact path string that load_tray_image is given.
    std::map<std::string, TrayImage> image_files;
    std::optional<TrayImage> window_icon = TrayImage{.icon_name = "app"};
    std::optional<std::string> tray_failure;
    std::optional<TrayPlan> tray;
    TrayEvents tray_events;
    std::vector<std::string> removed_trays;
    std::vector<std::string> preferred_languages() const override { return languages; }
    std::optional<TrayImage> load_tray_image(const std::string& path) override {
        const auto found = image_files.find(path);
        if (found == image_files.end()) return std::nullopt;
        return found->second;
    }
    std::optional<TrayImage> default_window_icon() const override { return window_icon; }
    Status create_tray(const TrayPlan& plan, TrayEvents events) override {
        if (tray_failure) return Error{*tray_failure};
        tray = plan;
        tray_events = std::move(events);
        return {};
    }
    // Every removal request is recorded, but `tray` is cleared only when the id matches the
    // current tray.
    void remove_tray(const std::string& id) override {
        removed_trays.push_back(id);
        if (tray && tray->id == id) tray.reset();
    }
    std::vector<std::optional<std::string>> tray_counts;
    void show_tray_count(const std::optional<std::string>& count) override { tray_counts.push_back(count); }
    std::optional<std::string> shortcut_facility_failure;
    std::optional<std::string> shortcut_bind_failure;
    ShortcutEvents shortcut_events;
    std::vector<Shortcut> bound_shortcuts;
    // On failure shortcut_events keeps its previous value.
    Status start_global_shortcuts(ShortcutEvents events) override {
        if (shortcut_facility_failure) return Error{*shortcut_facility_failure};
        shortcut_events = std::move(events);
        return {};
    }
    std::vector<std::string> shortcut_descriptions;
    // A bind failure records neither the shortcut nor its description, so the two vectors stay
    // index-aligned.
    Status bind_global_shortcut(const Shortcut& shortcut, const std::string& description) override {
        if (shortcut_bind_failure) return Error{*shortcut_bind_failure};
        bound_shortcuts.push_back(shortcut);
        shortcut_descriptions.push_back(description);
        return {};
    }

    // The application menu and what its items reach: a focus per window, a clipboard, a
    // data store that may refuse to clear.
    std::optional<std::vector<Submenu>> app_menu;
    MenuEvents menu_events;
    std::map<std::string, bool> always_on_top;
    std::optional<std::string> clipboard;
    std::optional<std::string> clear_data_failure;
    bool restarted = false;
    std::optional<std::string> app_menu_failure;
    // On failure neither app_menu nor menu_events changes.
    Status set_app_menu(const std::vector<Submenu>& menu, MenuEvents events) override {
        if (app_menu_failure) return Error{*app_menu_failure};
        app_menu = menu;
        menu_events = std::move(events);
        return {};
    }
    // An unknown label counts as not focused rather than as no answer.
    bool has_keyboard_focus(const std::string& label) const override { return get(label, &Window::focused).value_or(false); }
    Status navigate(const std::string& label, const std::string& url) override {
        if (auto done = window_operation(label, "navigate"); !done.ok()) return done;
        // Both gated and recorded. Only a successful call changes the url that current_url and
        // bridge_caller then report.
        windows[label].url = url;
        return {};
    }
    Status copy_to_clipboard(const std::string& text) override {
        clipboard = text;
        return {};
    }
    bool can_keep_on_top() const override { return keeps_on_top; }
    std::optional<bool> is_always_on_top(const std::string& label) const override {
        if (!windows.count(label)) return std::nullopt;
        const auto found = always_on_top.find(label);
        // A known window never set reports false, while an unknown label gives an empty optional.
        return found != always_on_top.end() && found->second;
    }
    Status set_always_on_top(const std::string& label, bool on) override {
        if (auto done = window_operation(label, on ? "on-top" : "not-on-top"); !done.ok()) return done;
        always_on_top[label] = on;
        return {};
    }
    void run_editing_command(const std::string& label, EditingCommand command) override {
        // Indexed by the enum's integer value, so this list must follow the enumerators' order.
        static const char* const names[] = {"undo", "redo", "cut", "copy", "paste", "select-all", "paste-as-plain-text"};
        log.push_back(std::string(names[static_cast<int>(command)]) + " " + label);
    }
    void clear_browsing_data(const std::string& label, std::function<void(Status)> done) override {
        log.push_back("clear-data " + label);
        // The failure is read when the posted work runs, so setting clear_data_failure between the
        // call and advance still takes effect.
        post([this, done] { done(clear_data_failure ? Status(Error{*clear_data_failure}) : Status()); });
    }
    void restart() override { restarted = true; }
    void show_about(const std::string& name, const std::string& parent) override {
        log.push_back("about " + name + " " + parent);
    }

    // Like the real one, callable from any thread.
    void post(std::function<void()> work) override {
        // Queued at the current virtual time, so it runs on the next advance even with no delay.
        // The mutex lets other threads post while a test is advancing.
        const std::lock_guard lock(timers_mutex);
        timers.push_back({now, std::move(work)});
    }
    void run_after(std::chrono::milliseconds delay, std::function<void()> work) override {
        const std::lock_guard lock(timers_mutex);
        // Due at now + delay, so a 0 ms delay behaves like post.
        timers.push_back({now + delay, std::move(work)});
    }
    // Waits until work from another thread has been posted.
    void wait_for_posted_work() {
        // Polls every 5 ms for up to 2000 tries, about 10 s, then returns even if nothing came. It
        // only checks that the queue is non-empty, so earlier unrun work ends the wait at once.
        for (int i = 0; i < 2000; ++i) {
            {
                const std::lock_guard lock(timers_mutex);
                if (!timers.empty()) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Runs everything due by `now + by`, in time order, including work it queues.
    void advance(std::chrono::milliseconds by = std::chrono::milliseconds(0)) {
        const auto until = now + by;
        while (true) {
            std::function<void()> work;
            {
                const std::lock_guard lock(timers_mutex);
                // min_element returns the first of equal elements and erase keeps order, so jobs
                // due at the same moment run in the order they were queued.
                auto next = std::min_element(timers.begin(), timers.end(),
                                             [](const Timer& a, const Timer& b) { return a.at < b.at; });
                if (next == timers.end() || next->at > until) break;
                // The clock jumps to each job's due time before the job runs. Within
                // advance(200ms) from 0, a job due at 100 ms that calls run_after(50ms) queues
                // work at 150 ms, which this same loop then runs.
                now = next->at;
                work = std::move(next->work);
                timers.erase(next);
            }
            // Work runs with the lock released, so it may post or run_after more without
            // deadlocking.
            work();
        }
        // The clock ends at the target even if the last job was due earlier or nothing ran.
        now = until;
    }

private:
    struct Timer {
        std::chrono::milliseconds at;
        std::function<void()> work;
    };
    std::chrono::milliseconds now{0};
    std::mutex timers_mutex;
    std::vector<Timer> timers;

    // The pointer refers into the map and stays valid until that window's entry is erased.
    Window* find(const std::string& label) {
        auto found = windows.find(label);
        return found == windows.end() ? nullptr : &found->second;
    }
    std::optional<bool> get(const std::string& label, bool Window::*member) const {
        auto found = windows.find(label);
        if (found == windows.end()) return std::nullopt;
        return found->second.*member;
    }
};

}  // namespace kelo::test
