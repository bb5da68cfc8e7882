#include "platform/sign_in_handler.h"

#include <string>
#include <utility>

#include "app/auth/sign_in.h"
#include "util/url/url.h"

namespace kelo::platform {

namespace {

struct Handler {
    GtkWindow* window;
    std::optional<SignIn> sign_in;
};

// One dialog's hold on its request: it lives as long as the dialog, however the dialog goes.
struct Dialog {
    WebKitAuthenticationRequest* request;
    GtkWidget* user;
    GtkWidget* password;
    GtkWidget* window;
    gulong cancelled = 0;
    gulong window_shown = 0;  // waiting for its hidden window to show
    bool answered = false;

    void stop_listening() {
        if (cancelled) g_signal_handler_disconnect(request, std::exchange(cancelled, 0));
    }

    void stop_waiting() {
        if (window_shown) g_signal_handler_disconnect(window, std::exchange(window_shown, 0));
    }

    // The dialog is gone: a request it never answered is cancelled, so the engine stops waiting.
    static void release(gpointer data) {
        auto* state = static_cast<Dialog*>(data);
        state->stop_listening();
        state->stop_waiting();
        if (!state->answered) webkit_authentication_request_cancel(state->request);
        g_object_unref(state->request);
        delete state;
    }
};

constexpr const char* kDialogState = "kelo-sign-in-dialog";

Dialog& state_of(gpointer dialog) { return *static_cast<Dialog*>(g_object_get_data(G_OBJECT(dialog), kDialogState)); }

void answer_default(WebKitAuthenticationRequest* request) { webkit_authentication_request_authenticate(request, nullptr); }

bool has_credentials(const Dialog& state) {
    return *gtk_entry_get_text(GTK_ENTRY(state.user)) || *gtk_entry_get_text(GTK_ENTRY(state.password));
}

void on_dialog_response(GtkDialog* dialog, int response, gpointer data) {
    auto* state = static_cast<Dialog*>(data);
    state->stop_listening();
    if (!state->answered) {
        state->answered = true;
        if (response == GTK_RESPONSE_ACCEPT && has_credentials(*state)) {
            WebKitCredential* credential = webkit_credential_new(gtk_entry_get_text(GTK_ENTRY(state->user)),
                                                                 gtk_entry_get_text(GTK_ENTRY(state->password)),
                                                                 WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
            webkit_authentication_request_authenticate(state->request, credential);
            webkit_credential_free(credential);
        } else {
            webkit_authentication_request_cancel(state->request);
        }
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// The engine drops a credential whose user name and password are both empty, and the page would
// stay refused without asking again: Sign In waits until one of them holds something.
void on_field_changed(GtkEditable*, gpointer dialog) {
    gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT, has_credentials(state_of(dialog)));
}

// The engine gave up on the challenge (the load was stopped): the dialog goes with it.
void on_request_cancelled(WebKitAuthenticationRequest*, gpointer dialog) {
    state_of(dialog).answered = true;
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_window_shown(GtkWidget*, gpointer dialog) {
    state_of(dialog).stop_waiting();
    gtk_widget_show_all(GTK_WIDGET(dialog));
}

GtkWidget* field_label(const char* text) {
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 1.0f);
    return label;
}

void ask_user(GtkWindow* window, WebKitAuthenticationRequest* request) {
    const char* realm = webkit_authentication_request_get_realm(request);
    const SignInTexts texts = sign_in_texts(webkit_authentication_request_get_host(request),
                                            realm ? std::optional<std::string>(realm) : std::nullopt,
                                            webkit_authentication_request_is_retry(request));
    GtkWidget* dialog = gtk_message_dialog_new(window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", texts.message.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", texts.informative.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), "Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "Sign In", GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    gtk_widget_set_margin_start(grid, 12);
    gtk_widget_set_margin_end(grid, 12);
    GtkWidget* user = gtk_entry_new();
    GtkWidget* password = gtk_entry_new();
    gtk_entry_set_visibility(GTK_ENTRY(password), FALSE);
    gtk_entry_set_input_purpose(GTK_ENTRY(password), GTK_INPUT_PURPOSE_PASSWORD);
    for (GtkWidget* entry : {user, password}) {
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_widget_set_hexpand(entry, TRUE);
        gtk_widget_set_size_request(entry, 216, -1);
    }
    gtk_grid_attach(GTK_GRID(grid), field_label("Username:"), 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), user, 1, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), field_label("Password:"), 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), password, 1, 1, 1, 1);
    gtk_box_pack_start(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), grid, FALSE, FALSE, 8);

    auto* state = new Dialog{WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request)), user, password, GTK_WIDGET(window)};
    state->cancelled = g_signal_connect(request, "cancelled", G_CALLBACK(on_request_cancelled), dialog);
    // Tied to the dialog: freed, and the engine's handler let go, however the dialog ends, also
    // when its window is destroyed under it.
    g_object_set_data_full(G_OBJECT(dialog), kDialogState, state, Dialog::release);
    g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), state);
    gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT, FALSE);
    for (GtkWidget* entry : {user, password}) g_signal_connect(entry, "changed", G_CALLBACK(on_field_changed), dialog);
    gtk_widget_grab_focus(user);
    // Over its window, never alone: a window manager that met the dialog before its window would put the window
    // over it once that shows. So the dialog of a window not yet shown (before the first page) or in the tray
    // waits for it.
    if (gtk_widget_get_mapped(GTK_WIDGET(window)))
        gtk_widget_show_all(dialog);
    else
        state->window_shown = g_signal_connect(window, "map", G_CALLBACK(on_window_shown), dialog);
}

gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
    const auto* handler = static_cast<Handler*>(data);
    if (!handler->sign_in || webkit_authentication_request_is_for_proxy(request)) {
        answer_default(request);
        return TRUE;
    }
    const WebKitAuthenticationScheme scheme = webkit_authentication_request_get_scheme(request);
    const Challenge challenge = scheme == WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC ? Challenge::HttpBasic : Challenge::Other;
    const char* host = webkit_authentication_request_get_host(request);
    if (answer_challenge(*handler->sign_in, host ? host : "", challenge) == ChallengeAnswer::AskUser)
        ask_user(handler->window, request);
    else
        answer_default(request);
    return TRUE;
}

gboolean on_tls_errors(WebKitWebView* view, const char* failing_uri, GTlsCertificate* certificate, GTlsCertificateFlags,
                       gpointer data) {
    const auto* handler = static_cast<Handler*>(data);
    const auto url = Url::try_parse(failing_uri ? failing_uri : "");
    if (!handler->sign_in || !url) return FALSE;
    const std::string host = url->bare_hostname();
    if (answer_challenge(*handler->sign_in, host, Challenge::ServerCertificate) != ChallengeAnswer::AcceptCertificate)
        return FALSE;
    webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view), certificate, host.c_str());
    webkit_web_view_load_uri(view, failing_uri);
    return TRUE;
}

}  // namespace

void handle_challenges(GtkWindow* window, WebKitWebView* view, const std::optional<SignIn>& sign_in) {
    auto* handler = new Handler{window, sign_in};
    g_object_set_data_full(G_OBJECT(view), "kelo-sign-in", handler, [](gpointer data) { delete static_cast<Handler*>(data); });
    g_signal_connect(view, "authenticate", G_CALLBACK(on_authenticate), handler);
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), handler);
}

}  // namespace kelo::platform
