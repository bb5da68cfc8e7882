/*
 * Parses kelo.json and the application manifest from text through a pull-style JsonReader. Each
 * record type has a static table of Field rows, built by KELO_FIELD, that give the JSON key,
 * whether the key must be present, and a read_member function that forwards to the read_value
 * overload for that member's type. read_record walks an object's keys, rejects repeated keys,
 * skips unknown ones and reports the first required field never seen. A failure raised through
 * reader.fail ends in a JsonError that only parse_document catches. The manifest is read into a
 * nested ManifestDocument and then flattened into Manifest.
 */
#include "app/config/config_parser.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <span>

#include "util/json/json_reader.h"

namespace kelo {

namespace {

// The position is taken before the value is described, and the message reads "invalid type: <what
// was found>, expected <expected>".
[[noreturn]] void fail_type(JsonReader& reader, const char* expected) {
    const JsonPosition where = reader.value_position();
    reader.fail("invalid type: " + reader.describe_next() + ", expected " + expected, where);
}

// Only true or false is accepted; numbers such as 0 or 1, and strings, fail as type errors.
void read_value(JsonReader& reader, bool& out) {
    const JsonKind kind = reader.peek();
    if (kind != JsonKind::True && kind != JsonKind::False) fail_type(reader, "a boolean");
    out = reader.read_bool();
}

void read_value(JsonReader& reader, std::string& out) {
    if (reader.peek() != JsonKind::String) fail_type(reader, "a string");
    out = reader.read_string();
}

// An explicit null resets the optional. An absent key never reaches this function, so the member
// keeps its default.
void read_value(JsonReader& reader, std::optional<std::string>& out) {
    const JsonKind kind = reader.peek();
    if (kind == JsonKind::Null) {
        reader.read_null();
        out.reset();
        return;
    }
    if (kind != JsonKind::String) fail_type(reader, "a string or null");
    out = reader.read_string();
}

// Converts the number's own text with from_chars, and the whole text must be consumed; anything
// else fails as "invalid number".
void read_value(JsonReader& reader, double& out) {
    if (reader.peek() != JsonKind::Number) fail_type(reader, "a number");
    const JsonPosition where = reader.value_position();
    const JsonNumber number = reader.read_number();
    const char* first = number.text.data();
    const char* last = first + number.text.size();
    const auto [end, error] = std::from_chars(first, last, out);
    // For example, "1e-400" underflows and becomes 0.0 and "-1e-400" becomes -0.0, while "1e400"
    // has no negative exponent and fails as out of range.
    if (error == std::errc::result_out_of_range) {
        // A vanishing magnitude is zero; only a huge one has no double.
        const bool tiny = number.text.find("e-") != std::string_view::npos ||
                          number.text.find("E-") != std::string_view::npos;
        if (!tiny) reader.fail("number out of range", where);
        out = number.text.front() == '-' ? -0.0 : 0.0;
    } else if (error != std::errc() || end != last) {
        reader.fail("invalid number", where);
    }
}

void read_value(JsonReader& reader, std::uint32_t& out) {
    static constexpr const char* expected = "a whole number from 0 to 4294967295";
    if (reader.peek() != JsonKind::Number) fail_type(reader, expected);
    const JsonPosition where = reader.value_position();
    // The value is described before read_number consumes it, so the later messages can still name
    // it.
    const std::string described = reader.describe_next();
    const JsonNumber number = reader.read_number();
    // A number the reader does not mark as an integer fails as a type error, not as a value error.
    if (!number.integer) reader.fail("invalid type: " + described + ", expected " + expected, where);
    const char* first = number.text.data();
    const char* last = first + number.text.size();
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Negative numbers and values past 4294967295, such as "-5" and "4294967296", fail here as
    // invalid values.
    if (number.text.front() == '-' || error != std::errc() || end != last)
        reader.fail("invalid value: " + described + ", expected " + expected, where);
    out = value;
}

// The manifest's nesting, as written; flattened into Manifest afterwards.
struct ManifestSecurity {
    std::optional<std::string> csp;
    // Name and value pairs are kept in the order written; this reader keeps a repeated name as two
    // entries.
    std::vector<std::pair<std::string, std::string>> headers;
};
struct ManifestApp {
    bool withGlobalKelo = false;
    ManifestSecurity security;
};
struct ManifestBuild {
    std::string frontendDist;
};
struct ManifestBundle {
    std::string shortDescription;
};
// The members are spelled like the manifest's keys, because KELO_FIELD turns the member name into
// the key it matches.
struct ManifestDocument {
    std::string productName;
    std::string mainBinaryName;
    std::string identifier;
    std::string version;
    ManifestApp app;
    ManifestBuild build;
    ManifestBundle bundle;
};

// Every record and container, declared ahead so read_member can reach each of them.
template <class T>
void read_value(JsonReader& reader, PlatformSpecific<T>& out);
void read_value(JsonReader& reader, WindowConfig& out);
void read_value(JsonReader& reader, std::vector<WindowConfig>& out);
void read_value(JsonReader& reader, std::vector<std::pair<std::string, std::string>>& out);
void read_value(JsonReader& reader, ManifestSecurity& out);
void read_value(JsonReader& reader, ManifestApp& out);
void read_value(JsonReader& reader, ManifestBuild& out);
void read_value(JsonReader& reader, ManifestBundle& out);

// One row of a record's table: the key, whether its absence is an error, and the function that
// fills the member.
template <class Record>
struct Field {
    std::string_view name;
    bool required;
    void (*read)(JsonReader&, Record&);
};

template <class Record>
void read_record(JsonReader& reader, Record& record, std::span<const Field<Record>> fields) {
    if (reader.peek() != JsonKind::Object) fail_type(reader, "an object");
    reader.begin_object();
    // Indexed like fields, this marks which rows were read, for the required check after the loop.
    std::vector<bool> given(fields.size(), false);
    std::vector<std::string> keys;
    std::string key;
    while (reader.next_key(key)) {
        // Every key seen, known or not, is remembered, so a repeated key fails even when it would
        // be skipped. For example, {"url":"a","url":"b"} fails at the second "url".
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            reader.fail("duplicate field `" + printable(key) + "`");
        keys.push_back(key);
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [&](const Field<Record>& f) { return f.name == key; });
        // An unknown key's value is skipped whole, nested content included, so extra fields never
        // cause a failure.
        if (field == fields.end()) {
            reader.skip_value();
            continue;
        }
        given[static_cast<std::size_t>(field - fields.begin())] = true;
        field->read(reader, record);
    }
    // Runs once the object's keys are exhausted. Rows are checked in table order, so the first
    // missing required row is the one reported. A window without "zoom" keeps 100, while one
    // without "url" fails with missing field `url`.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].required && !given[i])
            reader.fail("missing field `" + std::string(fields[i].name) + "`");
    }
}

// Member is a pointer to a data member fixed at compile time, so each table row gets a plain
// function pointer that reaches the right overload.
template <class Record, auto Member>
void read_member(JsonReader& reader, Record& record) {
    read_value(reader, record.*Member);
}

// #member stringifies the member's C++ name, so the JSON key is that name exactly.
#define KELO_FIELD(Record, member, required) \
    Field<Record> { #member, required, &read_member<Record, &Record::member> }

// All three platform values must be present, although current() uses only linux.
template <class T>
void read_value(JsonReader& reader, PlatformSpecific<T>& out) {
    using Record = PlatformSpecific<T>;
    static constexpr Field<Record> fields[] = {
        KELO_FIELD(Record, macos, true),
        KELO_FIELD(Record, linux, true),
        KELO_FIELD(Record, windows, true),
    };
    read_record<Record>(reader, out, fields);
}

// Named flags, so that each table row reads as required or optional.
constexpr bool required = true;
constexpr bool optional = false;

void read_value(JsonReader& reader, WindowConfig& out) {
    // Matching a key does not depend on row order; the order only decides which missing required
    // field is reported first.
    static constexpr Field<WindowConfig> fields[] = {
        KELO_FIELD(WindowConfig, url, required),
        KELO_FIELD(WindowConfig, hide_title_bar, required),
        KELO_FIELD(WindowConfig, transparent_title_bar, optional),
        KELO_FIELD(WindowConfig, hide_window_decorations, optional),
        KELO_FIELD(WindowConfig, fullscreen, required),
        KELO_FIELD(WindowConfig, maximize, required),
        KELO_FIELD(WindowConfig, width, required),
        KELO_FIELD(WindowConfig, height, required),
        KELO_FIELD(WindowConfig, resizable, required),
        KELO_FIELD(WindowConfig, url_type, required),
        KELO_FIELD(WindowConfig, always_on_top, required),
        KELO_FIELD(WindowConfig, dark_mode, required),
        KELO_FIELD(WindowConfig, disabled_web_shortcuts, required),
        KELO_FIELD(WindowConfig, activation_shortcut, required),
        KELO_FIELD(WindowConfig, hide_on_close, required),
        KELO_FIELD(WindowConfig, incognito, required),
        KELO_FIELD(WindowConfig, restore_last_url, optional),
        KELO_FIELD(WindowConfig, password_autosave, optional),
        KELO_FIELD(WindowConfig, title, optional),
        KELO_FIELD(WindowConfig, enable_wasm, required),
        KELO_FIELD(WindowConfig, new_window, optional),
        KELO_FIELD(WindowConfig, start_to_tray, required),
        KELO_FIELD(WindowConfig, force_internal_navigation, optional),
        KELO_FIELD(WindowConfig, internal_url_regex, optional),
        KELO_FIELD(WindowConfig, enable_find, optional),
        KELO_FIELD(WindowConfig, zoom, optional),
        KELO_FIELD(WindowConfig, min_width, optional),
        KELO_FIELD(WindowConfig, min_height, optional),
        KELO_FIELD(WindowConfig, ignore_certificate_errors, optional),
    };
    read_record<WindowConfig>(reader, out, fields);
}

// Each element is default-constructed before it is read, so optional fields keep the WindowConfig
// defaults. Elements are appended to whatever out already holds.
void read_value(JsonReader& reader, std::vector<WindowConfig>& out) {
    if (reader.peek() != JsonKind::Array) fail_type(reader, "an array");
    reader.begin_array();
    while (reader.next_element()) read_value(reader, out.emplace_back());
}

// extra_init_script and use_bundle_identity have no row here, so they keep their defaults whatever
// the document says.
void read_value(JsonReader& reader, KeloConfig& out) {
    static constexpr Field<KeloConfig> fields[] = {
        KELO_FIELD(KeloConfig, windows, required),
        KELO_FIELD(KeloConfig, user_agent, required),
        KELO_FIELD(KeloConfig, system_tray, required),
        KELO_FIELD(KeloConfig, system_tray_path, required),
        KELO_FIELD(KeloConfig, proxy_url, required),
        KELO_FIELD(KeloConfig, download_dir, optional),
        KELO_FIELD(KeloConfig, basic_auth, optional),
        KELO_FIELD(KeloConfig, multi_instance, optional),
        KELO_FIELD(KeloConfig, multi_window, optional),
        KELO_FIELD(KeloConfig, launch_at_login, optional),
    };
    read_record<KeloConfig>(reader, out, fields);
}

// Any key is accepted here, but every value must be a string.
void read_value(JsonReader& reader, std::vector<std::pair<std::string, std::string>>& out) {
    if (reader.peek() != JsonKind::Object) fail_type(reader, "an object");
    reader.begin_object();
    std::string name;
    while (reader.next_key(name)) {
        std::string value;
        read_value(reader, value);
        out.emplace_back(name, std::move(value));
    }
}

void read_value(JsonReader& reader, ManifestSecurity& out) {
    static constexpr Field<ManifestSecurity> fields[] = {
        KELO_FIELD(ManifestSecurity, csp, optional),
        KELO_FIELD(ManifestSecurity, headers, optional),
    };
    read_record<ManifestSecurity>(reader, out, fields);
}

void read_value(JsonReader& reader, ManifestApp& out) {
    static constexpr Field<ManifestApp> fields[] = {
        KELO_FIELD(ManifestApp, withGlobalKelo, optional),
        KELO_FIELD(ManifestApp, security, optional),
    };
    read_record<ManifestApp>(reader, out, fields);
}

void read_value(JsonReader& reader, ManifestBuild& out) {
    static constexpr Field<ManifestBuild> fields[] = {
        KELO_FIELD(ManifestBuild, frontendDist, optional),
    };
    read_record<ManifestBuild>(reader, out, fields);
}

void read_value(JsonReader& reader, ManifestBundle& out) {
    static constexpr Field<ManifestBundle> fields[] = {
        KELO_FIELD(ManifestBundle, shortDescription, optional),
    };
    read_record<ManifestBundle>(reader, out, fields);
}

// Only productName, identifier and version are required; an absent app, build or bundle object
// leaves its defaults.
void read_value(JsonReader& reader, ManifestDocument& out) {
    static constexpr Field<ManifestDocument> fields[] = {
        KELO_FIELD(ManifestDocument, productName, required),
        KELO_FIELD(ManifestDocument, mainBinaryName, optional),
        KELO_FIELD(ManifestDocument, identifier, required),
        KELO_FIELD(ManifestDocument, version, required),
        KELO_FIELD(ManifestDocument, app, optional),
        KELO_FIELD(ManifestDocument, build, optional),
        KELO_FIELD(ManifestDocument, bundle, optional),
    };
    read_record<ManifestDocument>(reader, out, fields);
}

#undef KELO_FIELD

// Every JsonError raised while reading, including one from finish, becomes an Error carrying the
// reader's message; other exceptions pass through.
template <class Document>
Result<Document> parse_document(std::string_view text) {
    try {
        JsonReader reader(text);
        Document document;
        read_value(reader, document);
        reader.finish();
        return document;
    } catch (const JsonError& error) {
        return Error{error.what()};
    }
}

}  // namespace

Result<KeloConfig> parse_kelo_config(std::string_view text) {
    return parse_document<KeloConfig>(text);
}

// A parse error is passed on unchanged. Otherwise the fields are moved out of the nested document
// into the flat Manifest, so that app.security.csp becomes csp and bundle.shortDescription becomes
// summary.
Result<Manifest> parse_manifest(std::string_view text) {
    auto parsed = parse_document<ManifestDocument>(text);
    if (!parsed.ok()) return parsed.error();
    auto& document = parsed.value();
    return Manifest{
        .product_name = std::move(document.productName),
        .identifier = std::move(document.identifier),
        .version = std::move(document.version),
        .global_bridge = document.app.withGlobalKelo,
        .csp = std::move(document.app.security.csp),
        .security_headers = std::move(document.app.security.headers),
        .frontend_dist = std::move(document.build.frontendDist),
        .main_binary_name = std::move(document.mainBinaryName),
        .summary = std::move(document.bundle.shortDescription),
    };
}

}  // namespace kelo
