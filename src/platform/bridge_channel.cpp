#include "platform/bridge_channel.h"

#include <memory>

#include "app/window/page_modules.h"
#include "platform/main_loop.h"

namespace kelo::platform {

namespace {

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

}  // namespace

void listen_to_bridge(WebKitUserContentManager* content, const BridgeCall& call) {
    // Only the app's own script world can reach the native side.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, kBridgeWorld);
    const std::string received = std::string("script-message-with-reply-received::") + kBridgeHandler;
    // Tied to the content manager, not to this window: every page that speaks on it is heard
    // for as long as it exists, whichever window made it. The message names its window.
    g_signal_connect_data(content, received.c_str(), G_CALLBACK(on_bridge_message), new BridgeCall(call),
                          [](gpointer data, GClosure*) { delete static_cast<BridgeCall*>(data); }, G_CONNECT_DEFAULT);
}

}  // namespace kelo::platform
