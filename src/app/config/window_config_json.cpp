/*
 * Serializes one WindowConfig as a compact JSON object. ObjectWriter appends to a string owned by
 * the caller: its constructor writes the opening brace, each field call writes a separating comma
 * when needed, then the key and the value, and its destructor writes the closing brace.
 * window_config_json keeps the writer in an inner block, so the closing brace is in place before
 * the string is returned.
 */
#include "app/config/window_config_json.h"

#include "util/json/json_writer.h"

namespace kelo {

namespace {

// Holds only a reference, so the string must outlive the writer and is complete only after the
// writer is destroyed.
class ObjectWriter {
public:
    explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
    ~ObjectWriter() { out_ += '}'; }

    void key(const char* name) {
        // A comma goes before every key but the first, giving {"a":1,"b":2}.
        if (!first_) out_ += ',';
        first_ = false;
        append_json_string(out_, name);
        out_ += ':';
    }
    // The comma operator writes the key first and the value second in a single statement.
    void field(const char* name, bool value) { key(name), out_ += value ? "true" : "false"; }
    void field(const char* name, const std::string& value) { key(name), append_json_string(out_, value); }
    void field(const char* name, double value) { key(name), append_json_double(out_, value); }
    void field(const char* name, std::uint32_t value) { key(name), out_ += std::to_string(value); }
    void field(const char* name, const std::optional<std::string>& value) {
        // A present title is written as a string and an absent one as null, for example
        // "title":null.
        if (value) return field(name, *value);
        key(name), out_ += "null";
    }

private:
    std::string& out_;
    bool first_ = true;
};

}  // namespace

std::string window_config_json(const WindowConfig& w) {
    std::string out;
    // The reserved size is a starting capacity only; longer output simply grows the string.
    out.reserve(768);
    {
        // This must stay in its own block: the destructor that appends '}' has to run before out
        // is returned.
        ObjectWriter o(out);
        o.field("url", w.url);
        o.field("hide_title_bar", w.hide_title_bar);
        o.field("transparent_title_bar", w.transparent_title_bar);
        o.field("hide_window_decorations", w.hide_window_decorations);
        o.field("fullscreen", w.fullscreen);
        o.field("maximize", w.maximize);
        o.field("width", w.width);
        o.field("height", w.height);
        o.field("resizable", w.resizable);
        o.field("url_type", w.url_type);
        o.field("always_on_top", w.always_on_top);
        o.field("dark_mode", w.dark_mode);
        o.field("disabled_web_shortcuts", w.disabled_web_shortcuts);
        o.field("activation_shortcut", w.activation_shortcut);
        o.field("hide_on_close", w.hide_on_close);
        o.field("incognito", w.incognito);
        o.field("restore_last_url", w.restore_last_url);
        o.field("password_autosave", w.password_autosave);
        o.field("title", w.title);
        o.field("enable_wasm", w.enable_wasm);
        o.field("new_window", w.new_window);
        o.field("start_to_tray", w.start_to_tray);
        o.field("force_internal_navigation", w.force_internal_navigation);
        o.field("internal_url_regex", w.internal_url_regex);
        o.field("enable_find", w.enable_find);
        // Zoom is written as plain integer digits, unlike the doubles, which go through
        // append_json_double.
        o.field("zoom", w.zoom);
        o.field("min_width", w.min_width);
        o.field("min_height", w.min_height);
        o.field("ignore_certificate_errors", w.ignore_certificate_errors);
    }
    return out;
}

}  // namespace kelo
