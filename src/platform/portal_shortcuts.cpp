/*
 * Binds one global shortcut through the desktop portal as a chain of asynchronous bus steps: start
 * schedules probe, a successful probe leads to CreateSession, and a granted session leads to
 * BindShortcuts. Both portal methods go through request, which holds the one request in flight in
 * pending_ and moves the chain on from its Answer. A failure at any step ends in give_up, which
 * reports unbound at most once, together with the fallback's result. After binding, Activated and
 * Deactivated signals for this session and shortcut id become pressed and released events.
 */
#include "platform/portal_shortcuts.h"

#include <utility>

#include "app/desktop/shortcut_names.h"

namespace kelo::platform {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";
// The id the shortcut is bound under; on_bound and on_shortcut_signal match the desktop's replies
// against it.
constexpr const char* kShortcutId = "toggle-window";

// The request's object path is known before the call: the caller's unique name without its colon,
// dots as underscores, then the token. Subscribing to it first means no Response can be missed.
std::string request_path(GDBusConnection* bus, const std::string& token) {
    std::string sender = g_dbus_connection_get_unique_name(bus);
    if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.') c = '_';
    // For example, unique name ":1.42" and token "kelo3" give
    // "/org/freedesktop/portal/desktop/request/1_42/kelo3".
    return std::string(kPath) + "/request/" + sender + "/" + token;
}

// A string or object path of a{sv} results; empty when absent.
std::string path_or_string(GVariant* results, const char* key) {
    // No expected type is given, so any value comes back; only strings and object paths are read,
    // and anything else counts as absent.
    g_autoptr(GVariant) value = g_variant_lookup_value(results, key, nullptr);
    if (value && (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
                  g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)))
        return g_variant_get_string(value, nullptr);
    return "";
}

// Known bus errors for a missing service, or for a portal lacking the interface or its version
// property, get plain words; any other error keeps its own message.
std::string error_text(const GError* error) {
    g_autofree char* remote = g_dbus_error_get_remote_error(error);
    if (remote && g_str_equal(remote, "org.freedesktop.DBus.Error.ServiceUnknown"))
        return "no desktop portal on the session bus";
    if (remote && (g_str_equal(remote, "org.freedesktop.DBus.Error.UnknownInterface") ||
                   g_str_equal(remote, "org.freedesktop.DBus.Error.InvalidArgs") ||
                   g_str_equal(remote, "org.freedesktop.DBus.Error.UnknownProperty")))
        return "the desktop portal has no global shortcuts";
    return error->message;
}

// The desktop's words for the keys, fit for one log line whatever it sent.
std::string one_line(std::string text) {
    constexpr std::size_t kLongest = 100;
    if (text.size() > kLongest) {
        std::size_t end = kLongest;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // not inside a character
        text.resize(end);
    }
    // Control characters and DEL become spaces so the text stays on one line.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return text;
}

}  // namespace

// One portal request in flight: the Response subscription, and what to do with the answer.
struct PortalShortcuts::Request {
    // The Response handler gets only the Request as its user data and reaches the object through
    // this.
    PortalShortcuts* owner;
    guint subscription = 0;
    Answer answer;
};

PortalShortcuts::PortalShortcuts() = default;

// Order matters: the idle probe is removed and outstanding calls are cancelled, so their callbacks
// see CANCELLED and leave this object alone, before the subscriptions are dropped.
PortalShortcuts::~PortalShortcuts() {
    if (idle_) g_source_remove(idle_);
    if (cancellable_) {
        g_cancellable_cancel(cancellable_);
        g_object_unref(cancellable_);
    }
    if (bus_) {
        // A request still waiting would otherwise have its Response handler run on a freed
        // Request.
        if (pending_ && pending_->subscription) g_dbus_connection_signal_unsubscribe(bus_, pending_->subscription);
        if (shortcut_signals_) g_dbus_connection_signal_unsubscribe(bus_, shortcut_signals_);
        // The desktop forgets the binding with the session; it would also go with our connection.
        if (!session_.empty())
            g_dbus_connection_call(bus_, kPortal, session_.c_str(), "org.freedesktop.portal.Session", "Close",
                                   nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
        g_object_unref(bus_);
    }
}

Status PortalShortcuts::start(GDBusConnection* bus, ShortcutEvents events, Fallback fallback) {
    // Fails before any state is kept, so the destructor has nothing to release.
    if (!bus) return Error{"no session bus for the desktop portal"};
    bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
    cancellable_ = g_cancellable_new();
    events_ = std::move(events);
    fallback_ = std::move(fallback);
    // Returns at once; the source id is kept so the destructor can remove a probe that has not run
    // yet.
    idle_ = g_idle_add(
        [](gpointer self) {
            auto* shortcuts = static_cast<PortalShortcuts*>(self);
            // Cleared before probing, so the destructor never removes a source that has already
            // finished.
            shortcuts->idle_ = 0;
            shortcuts->probe();
            return G_SOURCE_REMOVE;
        },
        this);
    return {};
}

Status PortalShortcuts::bind(const Shortcut& shortcut, const std::string& description) {
    // Only one shortcut is taken, and it must be bound before the idle probe runs, since probe
    // reads it then.
    if (shortcut_) return Error{"the desktop portal binds one shortcut of this app"};
    shortcut_ = shortcut;
    description_ = description;
    return {};
}

void PortalShortcuts::probe() {
    // Without a bound shortcut the portal is never asked and no event is reported.
    if (!shortcut_) return;
    // Reading the interface's version tells a missing portal, and one without the interface, from
    // one that offers it, before any session is made.
    g_dbus_connection_call(
        bus_, kPortal, kPath, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kInterface, "version"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
        [](GObject* source, GAsyncResult* result, gpointer self) {
            g_autoptr(GError) error = nullptr;
            g_autoptr(GVariant) answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            // A cancelled call means the destructor has run, so self must not be touched.
            if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
            auto* shortcuts = static_cast<PortalShortcuts*>(self);
            if (!answer) return shortcuts->give_up(error_text(error));
            shortcuts->create_session();
        },
        this);
}

void PortalShortcuts::create_session() {
    const std::string token = next_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    // handle_token fixes the request path that request subscribes to; session_handle_token names
    // the session object the portal creates.
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string("kelo"));
    request("CreateSession", token, g_variant_new("(a{sv})", &options), [this](guint32 response, GVariant* results) {
        // Any response other than 0 (success) ends the chain.
        if (response != 0) return give_up("the desktop declined a shortcuts session");
        session_ = path_or_string(results, "session_handle");
        // Checked before use, because BindShortcuts and Session.Close pass it as an object path.
        if (!g_variant_is_object_path(session_.c_str())) {
            session_.clear();
            return give_up("the desktop portal named no session");
        }
        // Takes every signal of the interface from the portal's path; on_shortcut_signal filters
        // by session and id. It is subscribed before BindShortcuts, so no press after binding is
        // missed.
        shortcut_signals_ = g_dbus_connection_signal_subscribe(
            bus_, kPortal, kInterface, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const char*, const char*, const char*, const char* signal, GVariant* parameters,
               gpointer self) { static_cast<PortalShortcuts*>(self)->on_shortcut_signal(signal, parameters); },
            this, nullptr);
        bind_shortcut();
    });
}

void PortalShortcuts::bind_shortcut() {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string(description_.c_str()));
    // A preferred trigger is sent only when portal_trigger can express the shortcut; the desktop
    // may still choose other keys.
    if (const auto trigger = portal_trigger(*shortcut_))
        g_variant_builder_add(&properties, "{sv}", "preferred_trigger", g_variant_new_string(trigger->c_str()));
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &properties);
    const std::string token = next_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    // No parent window: a Wayland one would have to be exported first, and the desktop manages without.
    GVariant* parameters = g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options);
    request("BindShortcuts", token, parameters, [this](guint32 response, GVariant* results) {
        if (response != 0) return give_up("the desktop declined to bind the shortcut");
        on_bound(results);
    });
}

void PortalShortcuts::on_bound(GVariant* results) {
    // keys stays empty when the results carry no shortcuts list or no entry for this id.
    g_autoptr(GVariant) bound = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
    std::string keys;
    GVariantIter iter;
    if (bound) g_variant_iter_init(&iter, bound);
    const char* id = nullptr;
    GVariant* properties = nullptr;
    // &s borrows the id from the array, so it is valid only while bound lives.
    while (bound && g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
        if (g_str_equal(id, kShortcutId)) keys = one_line(path_or_string(properties, "trigger_description"));
        // The @a{sv} form hands back a new reference on each round, so it is released here.
        g_variant_unref(properties);
    }
    // Some desktops take the shortcut but leave the keys to the user, in their settings; they report
    // them going down once they are set.
    if (events_.bound) events_.bound(*shortcut_, keys);
}

// Counts up from kelo1, so each request of this object gets its own request path.
std::string PortalShortcuts::next_token() { return "kelo" + std::to_string(++requests_made_); }

// The Response subscription comes before the call so that no reply can arrive unseen; the call's
// own reply, the request handle, is only checked for failure.
void PortalShortcuts::request(const char* method, const std::string& token, GVariant* parameters, Answer answer) {
    pending_ = std::make_unique<Request>(Request{this, 0, std::move(answer)});
    pending_->subscription = g_dbus_connection_signal_subscribe(
        bus_, kPortal, "org.freedesktop.portal.Request", "Response", request_path(bus_, token).c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection* bus, const char*, const char*, const char*, const char*, GVariant* parameters,
           gpointer data) {
            auto* shortcuts = static_cast<Request*>(data)->owner;
            // A Response of the wrong shape is ignored, and the request keeps waiting.
            if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
            // Taken out of pending_ first, so the Answer can start the next request, which sets a
            // new pending_, without freeing the Request whose handler is running.
            std::unique_ptr<Request> done = std::move(shortcuts->pending_);
            // The subscription has no destroy notify and done is freed when this handler returns,
            // so it is dropped here.
            g_dbus_connection_signal_unsubscribe(bus, done->subscription);
            guint32 response = 0;
            g_autoptr(GVariant) results = nullptr;
            g_variant_get(parameters, "(u@a{sv})", &response, &results);
            done->answer(response, results);
        },
        pending_.get(), nullptr);

    g_dbus_connection_call(
        bus_, kPortal, kPath, kInterface, method, parameters, G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
        [](GObject* source, GAsyncResult* result, gpointer self) {
            g_autoptr(GError) error = nullptr;
            g_autoptr(GVariant) answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            // Success is left to the Response signal.
            if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) || answer) return;
            auto* shortcuts = static_cast<PortalShortcuts*>(self);
            // A failed call brings no Response, so its subscription is dropped before giving up.
            if (shortcuts->pending_) {
                g_dbus_connection_signal_unsubscribe(shortcuts->bus_, shortcuts->pending_->subscription);
                shortcuts->pending_.reset();
            }
            shortcuts->give_up(error_text(error));
        },
        this);
}

void PortalShortcuts::on_shortcut_signal(const char* signal, GVariant* parameters) {
    // Activated and Deactivated carry (session, id, timestamp, options); other signals of the
    // interface have other shapes and stop here.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
    const char* session = nullptr;
    const char* id = nullptr;
    // The timestamp and options are skipped.
    g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
    // Signals for another session or another shortcut id are ignored.
    if (session_ != session || !g_str_equal(id, kShortcutId)) return;
    if (g_str_equal(signal, "Activated") && events_.pressed) events_.pressed(*shortcut_);
    else if (g_str_equal(signal, "Deactivated") && events_.released) events_.released(*shortcut_);
}

void PortalShortcuts::give_up(const std::string& why) {
    // Reports at most once, for whichever step fails first.
    if (std::exchange(gave_up_, true)) return;
    // The fallback is asked only here; without one, the reason itself goes along as the error.
    if (events_.unbound) events_.unbound(*shortcut_, why, fallback_ ? fallback_() : Result<std::string>(Error{why}));
}

}  // namespace kelo::platform
