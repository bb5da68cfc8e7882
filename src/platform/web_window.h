#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/desktop/desktop_events.h"
#include "app/desktop/menu_model.h"
#include "util/error.h"

#include "app/desktop/window_plan.h"
#include "app/desktop/window_state.h"
#include "platform/drawn_load_report.h"
#include "platform/held_downloads_bar.h"
#include "platform/lone_alt.h"
#include "platform/leave_confirmation.h"
#include "platform/origin_bar.h"
#include "platform/page_recovery.h"
#include "platform/permission_prompts.h"
#include "platform/window_state_requests.h"

namespace kelo::platform {

// What a window reports to whoever owns it.
struct WebWindowEvents {
    std::function<void(const std::string& label, const std::string& url)> page_loaded;
    // True keeps the window open.
    std::function<bool(const std::string& label)> close_requested;
    // The window is going away; its last state is still readable.
    std::function<void(const std::string& label)> closing;
    // A call through the bridge, naming its window by token; `answer` takes the reply's JSON text.
    std::function<void(const std::string& message, std::function<void(const std::string& answer)> answer)> bridge_call;
    // The page asks for a new window: the web view to give it, or none.
    std::function<WebKitWebView*(const std::string& opener, const PopupRequest& request)> new_window;
    // A person's click, key or touch in the window.
    std::function<void(const std::string& label)> user_input;
    // The address the window shows changed.
    std::function<void(const std::string& label, const std::string& url)> address_changed;
    // The user's answer to the bar of downloads held for want of a click.
    std::function<void(const std::string& label, bool allow)> held_downloads_answer;
    // The user answered a site's permission question.
    std::function<void()> permission_answered;
};

// One application window holding one web view.
class WebWindow {
public:
    // With `related`, the view runs in that web view's process: the popup its page asked for (the
    // plan names the opener), or a further window of the site.
    WebWindow(GtkApplication* application, WebKitWebContext* context, WebKitWebView* related, const WindowPlan& plan,
              bool controlled_by_automation, WebWindowEvents events, PermissionAnswers& permission_answers);
    ~WebWindow();
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    const std::string& label() const { return label_; }
    // The secret by which this window's top document names itself on the bridge.
    const std::string& bridge_token() const { return bridge_token_; }
    const std::string& committed_uri() const { return committed_uri_; }
    GtkWindow* window() const { return window_; }
    WebKitWebView* web_view() const { return web_view_; }

    // The window.
    void show();
    void hide();
    // The page lays out and paints at the window's size while the window is still hidden, so that
    // showing it puts the drawn page on screen at once: the engine paints only a mapped web view.
    void paint_while_hidden();
    void focus();
    void unminimize();
    void set_fullscreen(bool fullscreen);
    bool visible() const;
    bool minimized() const { return state_ & GDK_WINDOW_STATE_ICONIFIED; }
    bool fullscreen() const { return state_ & GDK_WINDOW_STATE_FULLSCREEN; }
    bool has_keyboard_focus() const;
    void set_title(const std::string& title);
    void show_held_downloads(std::size_t count);
    void show_page_origin(const std::optional<PageOrigin>& origin);
    void recheck_permission_questions() { permission_prompts_->recheck(); }
    void paint_background(const Rgb& color);
    bool keep_above() const { return keep_above_; }
    void set_keep_above(bool above);
    void set_resizable(bool resizable);
    void request_close();
    // The page's say before it is left: see LeaveConfirmation::ask.
    void ask_to_leave(std::function<void(bool leave)> answer);
    void start_dragging();
    void toggle_maximize();
    // `applied` learns whether the window manager did maximize it.
    void maximize(std::function<void(Status)> applied);
    void minimize();
    // The app's menu bar sits hidden until the user asks for it with a lone Alt.
    void show_menu_bar(bool shown);

    // Its web view.
    // The address the web view shows; empty before it has one.
    std::string current_uri() const;
    void navigate(const std::string& url);
    void reload();
    void step_history(int step);
    void set_zoom(double factor);
    void evaluate_script(const std::string& script);
    void print();
    void run_editing_command(EditingCommand command);
    void clear_browsing_data(std::function<void(Status)> done);
    void set_swipe_gestures(bool enabled);

    WindowState state() const;
    void apply_state(const WindowState& state);

private:
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static void on_web_view_close(WebKitWebView*, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_page_title(WebKitWebView* view, GParamSpec*, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_pointer_input(GtkWidget*, GdkEvent* event, gpointer self);
    static void on_uri(WebKitWebView* view, GParamSpec*, gpointer self);
    void note_input(guint32 time);
    bool act_for_a_stuck_page(const GdkEventKey* event);
    GtkWidget* page_column();
    static gboolean on_key_release(GtkWidget*, GdkEventKey* event, gpointer self);

    void toggle_menu_bar();
    void ask_to_maximize(std::function<void(Status)> applied);
    void report_loaded(const std::string& uri);

    std::string label_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* web_view_ = nullptr;
    WebKitUserContentManager* opener_content_ = nullptr;  // a popup's hold on its opener's channel
    std::string committed_uri_;  // whose page may call the bridge
    std::string title_standing_in_;  // shown while a followed page has no title
    GtkCssProvider* background_css_ = nullptr;
    std::optional<Rgb> painted_;
    WebWindowEvents events_;
    bool controlled_by_automation_ = false;
    std::string bridge_token_;
    GdkWindowState state_ = GdkWindowState(0);
    // Size and place while not maximized or fullscreen, so a restore brings back the normal frame.
    int normal_x_ = 0, normal_y_ = 0, normal_width_ = 0, normal_height_ = 0;
    bool placed_ = false;
    WindowStateRequests state_requests_;
    bool destroying_ = false;
    bool keep_above_ = false;
    LoneAlt lone_alt_;
    guint32 last_input_time_ = 0;
    std::unique_ptr<HeldDownloadsBar> held_downloads_;
    std::unique_ptr<PageRecovery> recovery_;
    std::unique_ptr<LeaveConfirmation> leave_;
    std::unique_ptr<PermissionPrompts> permission_prompts_;
    OriginBar origin_bar_;
    std::unique_ptr<DrawnLoadReport> drawn_load_;
};

}  // namespace kelo::platform
