#include "platform/web_window.h"

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "app/window/page_modules.h"
#include "app/window/window_title.h"
#include "platform/main_loop.h"
#include "platform/media_settings.h"
#include "platform/sign_in_handler.h"
#include "platform/swipe_devices.h"
#include "platform/user_scripts.h"
#include "util/page_call.h"

namespace kelo::platform {

namespace {

GdkRGBA to_gdk(const Rgb& color) {
    return {color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0};
}

std::string random_token() {
    std::random_device source;
    char text[33];
    for (int i = 0; i < 4; ++i) std::snprintf(text + 8 * i, 9, "%08x", static_cast<unsigned>(source()));
    return std::string(text, 32);
}

// Without a GPU, WebKit's GL compositing runs in software: a third more memory and a
// slower start for no visible gain, so such machines draw without it.
bool has_gpu() {
    static const bool found = [] {
        GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
        if (!dir) return false;
        bool render_node = false;
        while (const char* name = g_dir_read_name(dir)) render_node |= g_str_has_prefix(name, "renderD");
        g_dir_close(dir);
        return render_node;
    }();
    return found;
}

WebKitSettings* settings_for(const WindowPlan& plan) {
    WebKitSettings* settings = webkit_settings_new();
    // Passed through even when empty: the engine then uses its own.
    webkit_settings_set_user_agent(settings, plan.user_agent.c_str());
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, swipe_device_present());
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    if (!has_gpu()) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return settings;
}

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

// One page call waiting for its answer; a call dropped unanswered still settles the page's promise.
// It holds the engine's objects, so it answers and goes on the main thread only.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
    ~PendingReply() {
        if (!answered_) answer(R"({"error":"The call was dropped"})");
        webkit_script_message_reply_unref(reply_);
        g_object_unref(context_);
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    static std::shared_ptr<PendingReply> make(WebKitScriptMessageReply* reply, JSCContext* context) {
        return std::shared_ptr<PendingReply>(new PendingReply(reply, context), [](PendingReply* pending) {
            if (on_main_thread()) delete pending;
            else post_to_main([pending] { delete pending; });
        });
    }

    void answer(const std::string& text) {
        if (answered_) return;
        answered_ = true;
        JSCValue* value = jsc_value_new_string(context_, text.c_str());
        webkit_script_message_reply_return_value(reply_, value);
        g_object_unref(value);
    }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    bool answered_ = false;
};

using BridgeCall = std::function<void(const std::string&, std::function<void(const std::string&)>)>;

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
    const auto& call = *static_cast<BridgeCall*>(data);
    auto pending = PendingReply::make(reply, jsc_value_get_context(message));
    if (!jsc_value_is_string(message) || !call) return TRUE;  // settles as dropped
    g_autofree char* text = jsc_value_to_string(message);
    call(text, [pending](const std::string& answer) {
        if (on_main_thread()) pending->answer(answer);
        else post_to_main([pending, answer] { pending->answer(answer); });
    });
    return TRUE;
}

void listen_to_bridge(WebKitUserContentManager* content, const BridgeCall& call) {
    // Only the app's own script world can reach the native side.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, kBridgeWorld);
    const std::string received = std::string("script-message-with-reply-received::") + kBridgeHandler;
    // Tied to the content manager, not to this window: every page that speaks on it is heard
    // for as long as it exists, whichever window made it. The message names its window.
    g_signal_connect_data(content, received.c_str(), G_CALLBACK(on_bridge_message), new BridgeCall(call),
                          [](gpointer data, GClosure*) { delete static_cast<BridgeCall*>(data); }, G_CONNECT_DEFAULT);
}

}  // namespace

WebWindow::WebWindow(GtkApplication* application, WebKitWebContext* context, WebKitWebView* related,
                     const WindowPlan& plan, bool controlled_by_automation, WebWindowEvents events,
                     PermissionAnswers& permission_answers)
    : label_(plan.label), events_(std::move(events)), controlled_by_automation_(controlled_by_automation),
      bridge_token_(random_token()), cancellable_(g_cancellable_new()) {
    WebKitUserContentManager* content = user_content_with(plan.scripts);
    listen_to_bridge(content, events_.bridge_call);
    WebKitSettings* settings = settings_for(plan);
    enable_media_for_calls(settings, controlled_by_automation);
    // A popup shares its opener's process and session, so window.open() gets a live object, and a
    // further window the main one's; its page also speaks on that view's message channel, hence the
    // bridge tokens.
    web_view_ = related ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                       "user-content-manager", content, "settings", settings,
                                                       "is-controlled-by-automation", controlled_by_automation,
                                                       nullptr))
                        : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                       "user-content-manager", content, "settings", settings,
                                                       "is-controlled-by-automation", controlled_by_automation,
                                                       nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    permission_prompts_ = std::make_unique<PermissionPrompts>(web_view_, permission_answers,
                                                              events_.permission_answered, controlled_by_automation);
    // A popup's page (or a further window's) may speak on the related view's channel: that one stays
    // open while this view lives, whenever the other goes.
    if (related) {
        WebKitUserContentManager* opener = webkit_web_view_get_user_content_manager(related);
        opener_content_ = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(opener));
    }

    window_ = GTK_WINDOW(gtk_application_window_new(application));
    gtk_window_set_title(window_, plan.title.c_str());
    gtk_window_set_resizable(window_, plan.resizable);
    set_keep_above(plan.always_on_top);
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_), FALSE);
    if (plan.dark) g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    if (plan.min_size)
        gtk_widget_set_size_request(GTK_WIDGET(web_view_), static_cast<int>(plan.min_size->first),
                                    static_cast<int>(plan.min_size->second));
    build_title_bar(plan);
    if (plan.background) paint_background(*plan.background);
    if (plan.maximized) gtk_window_maximize(window_);

    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
    g_signal_connect(window_, "key-release-event", G_CALLBACK(on_key_release), this);
    g_signal_connect(web_view_, "button-press-event", G_CALLBACK(on_pointer_input), this);
    g_signal_connect(web_view_, "touch-event", G_CALLBACK(on_pointer_input), this);
    g_signal_connect(web_view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(web_view_, "notify::uri", G_CALLBACK(on_uri), this);
    if (plan.title_follows_page) {
        title_standing_in_ = plan.title;
        g_signal_connect(web_view_, "notify::title", G_CALLBACK(on_page_title), this);
    }
    g_signal_connect(web_view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(web_view_, "close", G_CALLBACK(on_web_view_close), this);
    g_signal_connect(web_view_, "create", G_CALLBACK(on_create), this);

    handle_challenges(window_, web_view_, plan.sign_in);

    if (!plan.opener) webkit_web_view_load_uri(web_view_, plan.start_url.c_str());  // a popup loads what was asked
    // The site itself once its challenges have their answers in place.
    if (plan.sign_in) webkit_web_view_load_uri(web_view_, plan.sign_in->address.c_str());
}

GtkWidget* WebWindow::page_column() {
    // A bar may ask about the page above it.
    held_downloads_ = std::make_unique<HeldDownloadsBar>([this](bool allow) {
        if (events_.held_downloads_answer) events_.held_downloads_answer(label_, allow);
    });
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(column), origin_bar_.widget(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), held_downloads_->widget(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), permission_prompts_->widget(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(web_view_), TRUE, TRUE, 0);
    return column;
}

void WebWindow::show_held_downloads(std::size_t count) { held_downloads_->show(count); }

void WebWindow::show_page_origin(const std::optional<PageOrigin>& origin) { origin_bar_.show(origin); }

void WebWindow::on_uri(WebKitWebView* view, GParamSpec*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    const char* uri = webkit_web_view_get_uri(view);
    if (window->events_.address_changed) window->events_.address_changed(window->label_, uri ? uri : "");
}

void WebWindow::build_title_bar(const WindowPlan& plan) {
    int bar_height = 0;
    if (plan.title_bar == TitleBarStyle::Standard) {
        gtk_container_add(GTK_CONTAINER(window_), page_column());
    } else if (plan.title_bar == TitleBarStyle::Transparent) {
        // Our own bar, without the title text, so the page's colour can fill it.
        GtkWidget* bar = gtk_header_bar_new();
        gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
        gtk_header_bar_set_custom_title(GTK_HEADER_BAR(bar), gtk_label_new(nullptr));
        gtk_style_context_add_class(gtk_widget_get_style_context(bar), "kelo-title-bar");
        gtk_window_set_titlebar(window_, bar);
        gtk_widget_get_preferred_height(bar, nullptr, &bar_height);
        gtk_container_add(GTK_CONTAINER(window_), page_column());
    } else {
        // No bar: the page reaches the top edge and the window buttons float over its corner.
        GtkWidget* none = gtk_event_box_new();
        gtk_widget_set_size_request(none, -1, 0);
        gtk_window_set_titlebar(window_, none);
        GtkWidget* overlay = gtk_overlay_new();
        gtk_container_add(GTK_CONTAINER(overlay), page_column());
        GtkWidget* buttons = gtk_header_bar_new();
        gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(buttons), TRUE);
        gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(buttons), ":minimize,maximize,close");
        gtk_widget_set_halign(buttons, GTK_ALIGN_END);
        gtk_widget_set_valign(buttons, GTK_ALIGN_START);
        gtk_style_context_add_class(gtk_widget_get_style_context(buttons), "kelo-floating-buttons");
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), buttons);
        gtk_container_add(GTK_CONTAINER(window_), overlay);
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            css, ".kelo-floating-buttons { background: transparent; border: none; box-shadow: none; }", -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(buttons), GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
    }
    gtk_window_set_default_size(window_, static_cast<int>(plan.width), static_cast<int>(plan.height) + bar_height);
}

void WebWindow::paint_background(const Rgb& color) {
    if (painted_ == color) return;  // a restyle of the window for nothing
    painted_ = color;
    const GdkRGBA rgba = to_gdk(color);
    webkit_web_view_set_background_color(web_view_, &rgba);
    const std::string rule = "window, .kelo-title-bar { background: rgb(" + std::to_string(color.red) + "," +
                             std::to_string(color.green) + "," + std::to_string(color.blue) + "); }";
    // One provider per window, refilled on each colour: pages may report a new colour often.
    if (!background_css_) {
        background_css_ = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)),
                                       GTK_STYLE_PROVIDER(background_css_), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        if (GtkWidget* bar = gtk_window_get_titlebar(window_))
            gtk_style_context_add_provider(gtk_widget_get_style_context(bar), GTK_STYLE_PROVIDER(background_css_),
                                           GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    gtk_css_provider_load_from_data(background_css_, rule.c_str(), -1, nullptr);
}

WebWindow::~WebWindow() {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (draw_wait_) g_source_remove(draw_wait_);
    if (background_css_) g_object_unref(background_css_);
    if (!destroying_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        g_signal_handlers_disconnect_by_data(web_view_, this);
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
    if (opener_content_) g_object_unref(opener_content_);
}

void WebWindow::show() { gtk_widget_show_all(GTK_WIDGET(window_)); }

void WebWindow::hide() {
    gtk_widget_hide(GTK_WIDGET(window_));
    // A window hidden before its first show stops the page painting for it.
    GtkWidget* view = GTK_WIDGET(web_view_);
    if (gtk_widget_get_mapped(view) && !gtk_widget_get_mapped(GTK_WIDGET(window_))) gtk_widget_unmap(view);
}

void WebWindow::paint_while_hidden() {
    GtkWidget* window = GTK_WIDGET(window_);
    GtkWidget* view = GTK_WIDGET(web_view_);
    if (gtk_widget_get_visible(window) || gtk_widget_get_mapped(view)) return;
    // Shown as they will be, so that the window's size below leaves the title bar its part.
    for (GtkWidget* widget = view; widget && widget != window; widget = gtk_widget_get_parent(widget))
        gtk_widget_show(widget);
    if (GtkWidget* bar = gtk_window_get_titlebar(window_)) gtk_widget_show_all(bar);
    gtk_widget_realize(window);
    // The size the window will be shown at, without its decorations: its content's, so the web view's.
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    gtk_widget_get_preferred_size(view, nullptr, nullptr);  // GTK allocates only what it has measured
    GtkAllocation allocation{0, 0, width, height};
    gtk_widget_size_allocate(view, &allocation);
    // Mapped inside a window that is not: nothing reaches the screen until the window is shown.
    gtk_widget_map(view);
}

void WebWindow::focus() {
    if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return;
    gtk_window_present(window_);
    gtk_widget_grab_focus(GTK_WIDGET(web_view_));
}

void WebWindow::unminimize() { gtk_window_deiconify(window_); }

void WebWindow::set_fullscreen(bool fullscreen) {
    fullscreen ? gtk_window_fullscreen(window_) : gtk_window_unfullscreen(window_);
}

bool WebWindow::visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

bool WebWindow::has_keyboard_focus() const { return gtk_window_is_active(window_); }

void WebWindow::set_title(const std::string& title) { gtk_window_set_title(window_, title.c_str()); }

void WebWindow::set_resizable(bool resizable) { gtk_window_set_resizable(window_, resizable); }

void WebWindow::request_close() { gtk_window_close(window_); }

void WebWindow::start_dragging() {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_)));
    int x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
}

void WebWindow::toggle_maximize() {
    gtk_window_is_maximized(window_) ? gtk_window_unmaximize(window_) : gtk_window_maximize(window_);
}

void WebWindow::maximize() { gtk_window_maximize(window_); }

void WebWindow::minimize() { gtk_window_iconify(window_); }

std::string WebWindow::current_uri() const {
    const char* uri = webkit_web_view_get_uri(web_view_);
    return uri ? uri : "";
}

void WebWindow::navigate(const std::string& url) { webkit_web_view_load_uri(web_view_, url.c_str()); }

void WebWindow::reload() { webkit_web_view_reload(web_view_); }

void WebWindow::step_history(int step) {
    step < 0 ? webkit_web_view_go_back(web_view_) : webkit_web_view_go_forward(web_view_);
}

void WebWindow::set_zoom(double factor) { webkit_web_view_set_zoom_level(web_view_, factor); }

void WebWindow::evaluate_script(const std::string& script) {
    webkit_web_view_evaluate_javascript(web_view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WebWindow::print() {
    WebKitPrintOperation* operation = webkit_print_operation_new(web_view_);
    webkit_print_operation_run_dialog(operation, window_);
    g_object_unref(operation);
}

void WebWindow::run_editing_command(EditingCommand command) {
    const char* name = WEBKIT_EDITING_COMMAND_UNDO;
    switch (command) {
        case EditingCommand::undo: name = WEBKIT_EDITING_COMMAND_UNDO; break;
        case EditingCommand::redo: name = WEBKIT_EDITING_COMMAND_REDO; break;
        case EditingCommand::cut: name = WEBKIT_EDITING_COMMAND_CUT; break;
        case EditingCommand::copy: name = WEBKIT_EDITING_COMMAND_COPY; break;
        case EditingCommand::paste: name = WEBKIT_EDITING_COMMAND_PASTE; break;
        case EditingCommand::select_all: name = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
        case EditingCommand::paste_as_plain_text: name = WEBKIT_EDITING_COMMAND_PASTE_AS_PLAIN_TEXT; break;
    }
    webkit_web_view_execute_editing_command(web_view_, name);
}

void WebWindow::clear_browsing_data(std::function<void(Status)> done) {
    WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(web_view_);
    auto* pending = new std::function<void(Status)>(std::move(done));
    webkit_website_data_manager_clear(
        data, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(Status)>> done(static_cast<std::function<void(Status)>*>(data));
            GError* error = nullptr;
            if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error))
                return (*done)({});
            Error failure{error ? error->message : "the data could not be cleared"};
            g_clear_error(&error);
            (*done)(failure);
        },
        pending);
}

void WebWindow::set_swipe_gestures(bool enabled) {
    webkit_settings_set_enable_back_forward_navigation_gestures(webkit_web_view_get_settings(web_view_), enabled);
}

void WebWindow::set_keep_above(bool above) {
    // GTK cannot say whether the window manager took it, so the wish is what counts.
    keep_above_ = above;
    gtk_window_set_keep_above(window_, above);
}

void WebWindow::show_menu_bar(bool shown) {
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_), shown);
}

WindowState WebWindow::state() const {
    WindowState state;
    if (placed_) {
        state.x = normal_x_, state.y = normal_y_;
        state.width = normal_width_, state.height = normal_height_;
    } else {
        int width = 0, height = 0;
        gtk_window_get_size(window_, &width, &height);
        state.width = width, state.height = height;
    }
    state.maximized = gtk_window_is_maximized(window_);
    state.fullscreen = fullscreen();
    state.visible = visible();
    state.decorations = gtk_window_get_decorated(window_);
    return state;
}

void WebWindow::apply_state(const WindowState& state) {
    if (state.width && state.height && *state.width > 0 && *state.height > 0)
        gtk_window_resize(window_, *state.width, *state.height);
    if (state.x && state.y) gtk_window_move(window_, *state.x, *state.y);
    if (state.decorations) gtk_window_set_decorated(window_, *state.decorations);
    if (state.maximized.value_or(false)) gtk_window_maximize(window_);
    if (state.fullscreen.value_or(false)) gtk_window_fullscreen(window_);
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    return window->events_.close_requested && window->events_.close_requested(window->label_);
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    // GTK is taking the window down; nothing may reach this object afterwards.
    g_signal_handlers_disconnect_by_data(window->window_, window);
    g_signal_handlers_disconnect_by_data(window->web_view_, window);
    window->destroying_ = true;
    if (window->events_.closing) window->events_.closing(window->label_);  // may delete `window`
}

GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    if (!window->events_.new_window) return nullptr;
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const char* name = webkit_navigation_action_get_frame_name(action);
    const PopupRequest request{.url = uri ? uri : "about:blank",
                               .name = name ? name : "",
                               .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE};
    WebKitWebView* popup = window->events_.new_window(window->label_, request);
    return popup ? GTK_WIDGET(popup) : nullptr;
}

void WebWindow::on_web_view_close(WebKitWebView*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    // A driven window closes for good when the driver says so; otherwise the page's
    // window.close() is a close request like the title bar's.
    if (window->controlled_by_automation_) gtk_widget_destroy(GTK_WIDGET(window->window_));
    else gtk_window_close(window->window_);
}

gboolean WebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    static_cast<WebWindow*>(self)->state_ = event->new_window_state;
    return FALSE;
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    if (window->state_ & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return FALSE;
    gtk_window_get_position(window->window_, &window->normal_x_, &window->normal_y_);
    gtk_window_get_size(window->window_, &window->normal_width_, &window->normal_height_);
    window->placed_ = true;
    return FALSE;
}

namespace {

bool is_alt(guint keyval) { return keyval == GDK_KEY_Alt_L || keyval == GDK_KEY_Alt_R; }

}  // namespace

// GtkWindow runs accelerators before the focused widget; here the page comes first. The web
// view takes every key press for the page, and one the page leaves comes through here again
// with the web view letting it pass, on to the accelerators. Returning TRUE keeps GtkWindow
// from handing the key to the page once more.
void WebWindow::note_input(guint32 time) {
    // A key the page leaves comes back with its own time: one press is one input.
    if (time == last_input_time_ && time != GDK_CURRENT_TIME) return;
    last_input_time_ = time;
    if (events_.user_input) events_.user_input(label_);
}

bool WebWindow::act_for_a_stuck_page(const GdkEventKey* event) {
    // The page scripts own Ctrl+Q and Ctrl+W, but a page stuck in a loop answers no key: quitting and
    // closing go on without it once the engine says it does not respond.
    if (webkit_web_view_get_is_web_process_responsive(web_view_)) return false;
    if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return false;
    const guint key = gdk_keyval_to_lower(event->keyval);
    const char* action = key == GDK_KEY_q ? "quit" : key == GDK_KEY_w ? "close-window" : nullptr;
    GtkApplication* application = gtk_window_get_application(window_);
    if (!action || !application) return false;
    g_action_group_activate_action(G_ACTION_GROUP(application), action, nullptr);
    return true;
}

gboolean WebWindow::on_pointer_input(GtkWidget*, GdkEvent* event, gpointer self) {
    const GdkEventType type = gdk_event_get_event_type(event);
    if (type == GDK_BUTTON_PRESS || type == GDK_TOUCH_BEGIN) static_cast<WebWindow*>(self)->note_input(gdk_event_get_time(event));
    return FALSE;
}

gboolean WebWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    // As in browsers, a modifier alone or Escape gives a page no leave to act.
    if (!event->is_modifier && event->keyval != GDK_KEY_Escape) window->note_input(event->time);
    if (window->act_for_a_stuck_page(event)) return TRUE;
    const bool alt = is_alt(event->keyval);
    // By time, since a press the page leaves comes back after keys pressed later.
    if (alt && !(event->state & GDK_MOD1_MASK) && event->time != window->alt_down_time_) {
        window->alt_down_time_ = event->time;
        window->alt_joined_ = window->alt_left_ = window->alt_up_ = false;
    } else if (!alt && event->time >= window->alt_down_time_) {
        window->alt_joined_ = true;
    }
    if (gtk_window_propagate_key_event(window->window_, event)) return TRUE;
    if (alt) {
        window->alt_left_ = true;
        window->toggle_menu_bar_on_lone_alt();
        return TRUE;
    }
    auto* application_window = GTK_APPLICATION_WINDOW(window->window_);
    if (event->keyval == GDK_KEY_Escape && gtk_application_window_get_show_menubar(application_window)) {
        window->show_menu_bar(false);
        return TRUE;
    }
    if (!gtk_window_activate_key(window->window_, event)) gtk_bindings_activate_event(G_OBJECT(window->window_), event);
    return TRUE;
}

// The web view keeps every release, so a lone Alt counts once its press came back unhandled
// and it went up, in either order.
gboolean WebWindow::on_key_release(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    const bool handled = gtk_window_propagate_key_event(window->window_, event);
    if (is_alt(event->keyval) && event->time >= window->alt_down_time_) {
        window->alt_up_ = true;
        window->toggle_menu_bar_on_lone_alt();
    }
    if (!handled) gtk_bindings_activate_event(G_OBJECT(window->window_), event);
    return TRUE;
}

void WebWindow::toggle_menu_bar_on_lone_alt() {
    if (!alt_down_time_ || !alt_left_ || !alt_up_) return;
    const bool lone = !alt_joined_;
    alt_down_time_ = 0;
    if (lone) show_menu_bar(!gtk_application_window_get_show_menubar(GTK_APPLICATION_WINDOW(window_)));
}

void WebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    if (event == WEBKIT_LOAD_COMMITTED) {
        const char* uri = webkit_web_view_get_uri(view);
        window->committed_uri_ = uri ? uri : "";
        // Evaluated in this view's own top document, where the page cannot read it.
        const std::string identify = page_call("__keloIdentify", {window->bridge_token_});
        webkit_web_view_evaluate_javascript(view, identify.c_str(), -1, kBridgeWorld, nullptr, nullptr, nullptr,
                                            nullptr);
    }
    if (event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    // A window about to be shown on this load shows the page drawn, not an empty frame before it.
    if (!gtk_widget_get_visible(GTK_WIDGET(window->window_)) && gtk_widget_get_mapped(GTK_WIDGET(view)))
        window->report_loaded_once_drawn(uri ? uri : "");
    else
        window->report_loaded(uri ? uri : "");
}

void WebWindow::report_loaded(const std::string& uri) {
    if (events_.page_loaded) events_.page_loaded(label_, uri);
}

namespace {

// Settles after the frame that follows the load has been painted: a task queued from inside that
// frame's animation callbacks runs once the frame is done.
constexpr const char* kAfterNextFrame = "await new Promise(done => requestAnimationFrame(() => setTimeout(done)))";
// Longer than drawing most pages takes; past it the window is shown as it is.
constexpr guint kDrawWaitMs = 500;

}  // namespace

void WebWindow::report_loaded_once_drawn(const std::string& uri) {
    const bool waiting = pending_load_.has_value();
    pending_load_ = uri;
    if (waiting) return;
    // In the app's own script world, where the page cannot replace the functions it uses.
    webkit_web_view_call_async_javascript_function(
        web_view_, kAfterNextFrame, -1, nullptr, kBridgeWorld, nullptr, cancellable_,
        [](GObject* view, GAsyncResult* result, gpointer self) {
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (value) g_object_unref(value);
            const bool gone = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            g_clear_error(&error);
            // Any other error (the page went away) reports the load all the same.
            if (!gone) static_cast<WebWindow*>(self)->report_pending_load();
        },
        this);
    draw_wait_ = g_timeout_add(kDrawWaitMs, [](gpointer self) {
        auto* window = static_cast<WebWindow*>(self);
        window->draw_wait_ = 0;
        window->report_pending_load();
        return G_SOURCE_REMOVE;
    }, this);
}

void WebWindow::report_pending_load() {
    if (!pending_load_) return;
    const std::string uri = std::move(*pending_load_);
    pending_load_.reset();
    if (draw_wait_) g_source_remove(draw_wait_);
    draw_wait_ = 0;
    report_loaded(uri);
}

void WebWindow::on_page_title(WebKitWebView* view, GParamSpec*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    const char* title = webkit_web_view_get_title(view);
    window->set_title(followed_title(title ? title : "", window->title_standing_in_));
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer) {
    // Which links stay in the app is the page scripts' call; here every navigation goes ahead.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    webkit_policy_decision_use(decision);
    return TRUE;
}

}  // namespace kelo::platform
