#include "platform/web_window.h"

#include <memory>
#include <string>

#include "app/window/page_modules.h"
#include "app/window/window_title.h"
#include "platform/bridge_channel.h"
#include "platform/display_server.h"
#include "platform/lone_alt.h"
#include "platform/media_settings.h"
#include "platform/page_printing.h"
#include "platform/pending_activation.h"
#include "platform/random_token.h"
#include "platform/sign_in_handler.h"
#include "platform/swipe_devices.h"
#include "platform/title_bar.h"
#include "platform/user_scripts.h"
#include "platform/web_view_settings.h"
#include "util/page_call.h"
#include "util/startup_trace.h"

namespace kelo::platform {

namespace {

GdkRGBA to_gdk(const Rgb& color) {
    return {color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0};
}

}  // namespace

WebWindow::WebWindow(GtkApplication* application, WebKitWebContext* context, WebKitWebView* related,
                     const WindowPlan& plan, bool controlled_by_automation, WebWindowEvents events,
                     PermissionAnswers& permission_answers)
    : label_(plan.label), events_(std::move(events)), controlled_by_automation_(controlled_by_automation),
      bridge_token_(random_token()) {
    WebKitUserContentManager* content = user_content_with(plan.scripts);
    listen_to_bridge(content, events_.bridge_call);
    WebKitSettings* settings = web_view_settings(plan);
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
    // First of all the view's handlers, so it sees every answer the page's process asks for; a related view's
    // process has compiled the scripts already.
    if (!related && !plan.opener) warm_up(web_view_, plan.scripts, plan.sign_in.has_value());
    permission_prompts_ = std::make_unique<PermissionPrompts>(web_view_, permission_answers,
                                                              events_.permission_answered, controlled_by_automation);
    // A popup's page (or a further window's) may speak on the related view's channel: that one stays
    // open while this view lives, whenever the other goes.
    if (related) {
        WebKitUserContentManager* opener = webkit_web_view_get_user_content_manager(related);
        opener_content_ = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(opener));
    }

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
    recovery_ = std::make_unique<PageRecovery>(web_view_);
    drawn_load_ = std::make_unique<DrawnLoadReport>(web_view_, [this](const std::string& uri) { report_loaded(uri); });
    // Asked for before the window is built: the engine starts the page's process on the load, and the page's
    // first word comes back once the main loop turns, when the window is there.
    if (!plan.opener) {  // a popup loads what was asked
        webkit_web_view_load_uri(web_view_, plan.start_url.c_str());
        trace_startup("load asked");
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
    const int bar_height = build_title_bar(window_, plan.title_bar, page_column());
    normal_width_ = static_cast<int>(plan.width), normal_height_ = static_cast<int>(plan.height) + bar_height;
    gtk_window_set_default_size(window_, normal_width_, normal_height_);
    if (plan.background) paint_background(*plan.background);
    if (plan.maximized) ask_to_maximize({});

    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
    g_signal_connect(window_, "key-release-event", G_CALLBACK(on_key_release), this);
    handle_challenges(window_, web_view_, plan.sign_in);
    leave_ = std::make_unique<LeaveConfirmation>(window_, web_view_);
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

void WebWindow::on_uri(WebKitWebView*, GParamSpec*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    if (window->events_.address_changed) window->events_.address_changed(window->label_, window->current_uri());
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
    drawn_load_.reset();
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
    // Wayland has no unminimize of its own: the activation that presenting asks for brings the window back.
    gtk_window_deiconify(window_);
    // On Wayland GTK activates the window with it; without one the compositor may only mark the window urgent.
    if (const auto token = take_activation_token()) gtk_window_set_startup_id(window_, token->c_str());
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

void WebWindow::ask_to_leave(std::function<void(bool)> answer) { leave_->ask(std::move(answer)); }

void WebWindow::start_dragging() {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_)));
    int x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
}

void WebWindow::toggle_maximize() {
    gtk_window_is_maximized(window_) ? gtk_window_unmaximize(window_) : ask_to_maximize({});
}

void WebWindow::maximize(std::function<void(Status)> applied) {
    if (gtk_window_is_maximized(window_)) return applied({});
    ask_to_maximize(std::move(applied));
}

void WebWindow::ask_to_maximize(std::function<void(Status)> applied) {
    state_requests_.await(GDK_WINDOW_STATE_MAXIMIZED, true, "The window manager did not maximize the window",
                          std::move(applied));
    gtk_window_maximize(window_);
}

void WebWindow::minimize() { gtk_window_iconify(window_); }

std::string WebWindow::current_uri() const {
    if (auto wanted = recovery_->wanted_address()) return *wanted;
    const char* uri = webkit_web_view_get_uri(web_view_);
    return uri ? uri : "";
}

void WebWindow::navigate(const std::string& url) { webkit_web_view_load_uri(web_view_, url.c_str()); }

void WebWindow::reload() {
    if (!recovery_->retry()) webkit_web_view_reload(web_view_);
}

void WebWindow::step_history(int step) {
    step < 0 ? webkit_web_view_go_back(web_view_) : webkit_web_view_go_forward(web_view_);
}

void WebWindow::set_zoom(double factor) { webkit_web_view_set_zoom_level(web_view_, factor); }

void WebWindow::evaluate_script(const std::string& script) {
    webkit_web_view_evaluate_javascript(web_view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WebWindow::print() { print_page(web_view_, window_); }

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
    if (placed_ && !display_is_wayland()) state.x = normal_x_, state.y = normal_y_;
    state.width = normal_width_, state.height = normal_height_;
    state.maximized = gtk_window_is_maximized(window_);
    state.fullscreen = fullscreen();
    state.visible = visible();
    state.decorations = gtk_window_get_decorated(window_);
    return state;
}

void WebWindow::apply_state(const WindowState& state) {
    if (state.width && state.height && *state.width > 0 && *state.height > 0) {
        gtk_window_resize(window_, *state.width, *state.height);
        normal_width_ = *state.width, normal_height_ = *state.height;
    }
    if (state.x && state.y && !display_is_wayland()) gtk_window_move(window_, *state.x, *state.y);
    if (state.decorations) gtk_window_set_decorated(window_, *state.decorations);
    if (state.maximized.value_or(false)) ask_to_maximize({});
    if (state.fullscreen.value_or(false)) gtk_window_fullscreen(window_);
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    if (window->events_.close_requested && window->events_.close_requested(window->label_)) return TRUE;
    // Closed only once its page agrees; held by a reference, since the answer comes later.
    auto* widget = GTK_WIDGET(g_object_ref(window->window_));
    window->leave_->ask([widget](bool leave) {
        if (leave) gtk_widget_destroy(widget);
        g_object_unref(widget);
    });
    return TRUE;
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
    if (window->leave_->take_close()) return;  // the page agreed to an ask, which goes on from there
    // A driven window closes for good when the driver says so; otherwise the page's
    // window.close() is a close request like the title bar's.
    if (window->controlled_by_automation_) gtk_widget_destroy(GTK_WIDGET(window->window_));
    else gtk_window_close(window->window_);
}

gboolean WebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    window->state_ = event->new_window_state;
    window->state_requests_.changed(event->new_window_state);
    return FALSE;
}

gboolean WebWindow::on_map(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<WebWindow*>(self)->state_requests_.window_mapped();
    return FALSE;
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    // A maximize on its way may send its size before its state (weston does): not the normal size either.
    if (window->state_ & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN) ||
        window->state_requests_.pending(GDK_WINDOW_STATE_MAXIMIZED))
        return FALSE;
    gtk_window_get_position(window->window_, &window->normal_x_, &window->normal_y_);
    gtk_window_get_size(window->window_, &window->normal_width_, &window->normal_height_);
    window->placed_ = true;
    return FALSE;
}

void WebWindow::note_input(guint32 time) {
    // A key the page leaves comes back with its own time: one press is one input.
    if (time == last_input_time_ && time != GDK_CURRENT_TIME) return;
    last_input_time_ = time;
    if (events_.user_input) events_.user_input(label_);
}

bool WebWindow::act_for_a_stuck_page(const GdkEventKey* event) {
    // The page scripts own Ctrl+Q, Ctrl+W and Ctrl+R, but a page stuck in a loop or gone answers no key, and
    // the app's own pages run no scripts: quitting, closing and reloading go on without them.
    if (webkit_web_view_get_is_web_process_responsive(web_view_) && !recovery_->page_cannot_answer()) return false;
    if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return false;
    const guint key = gdk_keyval_to_lower(event->keyval);
    if (key == GDK_KEY_r) {
        reload();
        return true;
    }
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

// GtkWindow runs accelerators before the focused widget; here the page comes first. The web
// view takes every key press for the page, and one the page leaves comes through here again
// with the web view letting it pass, on to the accelerators. Returning TRUE keeps GtkWindow
// from handing the key to the page once more.
gboolean WebWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    // As in browsers, a modifier alone or Escape gives a page no leave to act.
    if (!event->is_modifier && event->keyval != GDK_KEY_Escape) window->note_input(event->time);
    if (window->act_for_a_stuck_page(event)) return TRUE;
    window->lone_alt_.pressed(event);
    if (gtk_window_propagate_key_event(window->window_, event)) return TRUE;
    if (LoneAlt::is_alt(event->keyval)) {
        if (window->lone_alt_.left_by_page()) window->toggle_menu_bar();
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

gboolean WebWindow::on_key_release(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    const bool handled = gtk_window_propagate_key_event(window->window_, event);
    if (window->lone_alt_.released(event)) window->toggle_menu_bar();
    if (!handled) gtk_bindings_activate_event(G_OBJECT(window->window_), event);
    return TRUE;
}

void WebWindow::toggle_menu_bar() {
    show_menu_bar(!gtk_application_window_get_show_menubar(GTK_APPLICATION_WINDOW(window_)));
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
    // A failed load is followed by the app's own page, whose load is the one to report.
    if (event != WEBKIT_LOAD_FINISHED || window->recovery_->load_failed()) return;
    const char* uri = webkit_web_view_get_uri(view);
    // A window about to be shown on this load shows the page drawn, not an empty frame before it.
    if (!gtk_widget_get_visible(GTK_WIDGET(window->window_)) && gtk_widget_get_mapped(GTK_WIDGET(view)))
        window->drawn_load_->once_drawn(uri ? uri : "");
    else
        window->report_loaded(uri ? uri : "");
}

void WebWindow::report_loaded(const std::string& uri) {
    if (events_.page_loaded) events_.page_loaded(label_, uri);
}

void WebWindow::on_page_title(WebKitWebView* view, GParamSpec*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    const char* title = webkit_web_view_get_title(view);
    window->set_title(followed_title(title ? title : "", window->title_standing_in_));
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self) {
    if (static_cast<WebWindow*>(self)->recovery_->takes_decision(decision, type)) return TRUE;
    // Which links stay in the app is the page scripts' call; here every navigation goes ahead.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    webkit_policy_decision_use(decision);
    return TRUE;
}

}  // namespace kelo::platform
