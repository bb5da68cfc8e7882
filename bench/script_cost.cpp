// What the page scripts cost each document: navigation start to DOMContentLoaded and to
// the end of load, for the same page in two web views, one with the app's scripts and
// one without, loaded in turns. Prints medians and ratios. The engine reports times
// rounded to the millisecond, so many rounds are needed for a stable median.
//
// With --by-module it prints instead where the time goes: each module's own time at document
// start and in its DOMContentLoaded listeners, from marks set between the modules (means of
// times the engine rounds to the millisecond, so many rounds are needed).
//
// With --cold every load is the first of a fresh web process, as the app's first page is: the same
// page with and without the app's scripts, each in a context of its own made for that one load. Prints
// the page's times, the scripts' own time at document start in the top frame, module by module, and in
// each subframe (the frame's page runs a script of its own, so the engine's global object is made either way).
// The scripts are warmed up as the app does for its first page, unless --no-warm-up follows --cold.
//
// usage: kelo-bench-scripts URL [ROUNDS] [--by-module|--cold [--no-warm-up]]
//        (needs a display; bench/script_cost.py gives it one)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/config/config_parser.h"
#include "app/config/build_inputs.h"
#include "app/window/window_builder.h"
#include "median.h"
#include "offscreen_view.h"

namespace {

struct Sample {
    double dom_content_loaded = 0;  // as the page reports it, rounded by the engine to the millisecond
    double load = 0;
    double finished = 0;  // load_uri to the finished signal, measured here to the microsecond
};

struct Run {
    WebKitWebView* view = nullptr;
    std::vector<Sample> samples;
    pid_t web_process = 0;
    double cpu_at_start = 0;
};

// The web processes this program has started, as /proc lists them.
std::vector<pid_t> web_processes() {
    std::vector<pid_t> found;
    GDir* proc = g_dir_open("/proc", 0, nullptr);
    if (!proc) return found;
    while (const char* name = g_dir_read_name(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(name));
        if (pid <= 0) continue;
        g_autofree char* stat = nullptr;
        if (!g_file_get_contents(("/proc/" + std::string(name) + "/stat").c_str(), &stat, nullptr, nullptr)) continue;
        const std::string text = stat;
        const auto close = text.rfind(')');
        if (text.find("(WebKitWebProces") == std::string::npos || close == std::string::npos) continue;
        int parent = 0;
        std::sscanf(text.c_str() + close + 2, "%*c %d", &parent);
        if (parent == getpid()) found.push_back(pid);
    }
    g_dir_close(proc);
    return found;
}

// User and system CPU seconds a process has used so far.
double cpu_seconds(pid_t pid) {
    g_autofree char* stat = nullptr;
    if (!g_file_get_contents(("/proc/" + std::to_string(pid) + "/stat").c_str(), &stat, nullptr, nullptr)) return 0;
    const std::string text = stat;
    unsigned long user = 0, system = 0;
    std::sscanf(text.c_str() + text.rfind(')') + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                &system);
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

GMainLoop* loop = nullptr;
Sample last;
gint64 started = 0;
double finished = 0;

constexpr const char* kTiming =
    "(() => { const n = performance.getEntriesByType('navigation')[0];"
    " return [n.domContentLoadedEventEnd, n.loadEventEnd]; })()";

void on_timing(GObject* view, GAsyncResult* result, gpointer) {
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (value && jsc_value_is_array(value)) {
        JSCValue* first = jsc_value_object_get_property_at_index(value, 0);
        JSCValue* second = jsc_value_object_get_property_at_index(value, 1);
        last = {jsc_value_to_double(first), jsc_value_to_double(second), finished};
        g_object_unref(first);
        g_object_unref(second);
    }
    if (value) g_object_unref(value);
    g_main_loop_quit(loop);
}

gboolean read_timing(gpointer view) {
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), kTiming, -1, nullptr, nullptr, nullptr, on_timing,
                                        nullptr);
    return G_SOURCE_REMOVE;
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    // loadEventEnd is set once the load handlers return: read it on the next turn.
    if (event != WEBKIT_LOAD_FINISHED) return;
    finished = (g_get_monotonic_time() - started) / 1000.0;
    g_timeout_add(50, read_timing, view);
}

WebKitWebView* make_view(WebKitWebContext* context, const std::vector<kelo::InitScript>& scripts) {
    WebKitWebView* view = offscreen_view(context, scripts);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
    return view;
}

// A module's name, from the sourceURL its source ends with.
std::string module_name(const std::string& source) {
    const auto at = source.rfind("sourceURL=kelo/");
    if (at == std::string::npos) return "(unnamed)";
    std::string name = source.substr(at + std::strlen("sourceURL=kelo/"));
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    return name;
}

// Before each main-world script, and at the end, a mark: the time now, and a DOMContentLoaded
// listener of its own that notes the time when the listeners before it have run.
std::vector<kelo::InitScript> marked(const std::vector<kelo::InitScript>& scripts, std::vector<std::string>& names) {
    std::vector<kelo::InitScript> result;
    // A mark runs in the frames its script runs in, so a subframe holds the marks of its own scripts.
    auto mark = [&](const std::string& name, bool all_frames) {
        const std::string index = std::to_string(names.size());
        names.push_back(name);
        result.push_back({"(window.__keloMarks ||= [])[" + index + "] = performance.now();"
                          " document.addEventListener('DOMContentLoaded', () => (window.__keloDcl ||= [])[" + index +
                              "] = performance.now());",
                          all_frames});
    };
    for (const auto& script : scripts) {
        if (script.world.empty())
            mark(script.source.rfind("window.keloConfig = ", 0) == 0 ? "(configuration)" : module_name(script.source),
                 script.all_frames);
        result.push_back(script);
    }
    mark("(end)", true);
    return result;
}

constexpr const char* kMarks = "[window.__keloMarks, window.__keloDcl]";

std::vector<double> numbers(JSCValue* array) {
    std::vector<double> found;
    if (!array || !jsc_value_is_array(array)) return found;
    JSCValue* length = jsc_value_object_get_property(array, "length");
    const int count = jsc_value_to_int32(length);
    g_object_unref(length);
    for (int i = 0; i < count; ++i) {
        JSCValue* item = jsc_value_object_get_property_at_index(array, i);
        found.push_back(jsc_value_to_double(item));
        g_object_unref(item);
    }
    return found;
}

std::vector<double> start_marks, dcl_marks;  // of the last load

void on_marks(GObject* view, GAsyncResult* result, gpointer) {
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    start_marks.clear(), dcl_marks.clear();
    if (value && jsc_value_is_array(value)) {
        JSCValue* first = jsc_value_object_get_property_at_index(value, 0);
        JSCValue* second = jsc_value_object_get_property_at_index(value, 1);
        start_marks = numbers(first), dcl_marks = numbers(second);
        g_object_unref(first);
        g_object_unref(second);
    }
    if (value) g_object_unref(value);
    g_main_loop_quit(loop);
}

int by_module(const std::string& url, int rounds, const std::vector<kelo::InitScript>& scripts) {
    std::vector<std::string> names;
    WebKitWebView* view = make_view(webkit_web_context_new_ephemeral(), marked(scripts, names));
    std::vector<double> start_sum(names.size()), dcl_sum(names.size());
    int counted = 0;
    for (int round = 0; round < rounds + 2; ++round) {
        started = g_get_monotonic_time();
        webkit_web_view_load_uri(view, url.c_str());
        g_main_loop_run(loop);
        webkit_web_view_evaluate_javascript(view, kMarks, -1, nullptr, nullptr, nullptr, on_marks, nullptr);
        g_main_loop_run(loop);
        if (round < 2 || start_marks.size() != names.size() || dcl_marks.size() != names.size()) continue;
        for (size_t i = 0; i + 1 < names.size(); ++i) {
            start_sum[i] += start_marks[i + 1] - start_marks[i];
            dcl_sum[i] += dcl_marks[i + 1] - dcl_marks[i];
        }
        ++counted;
    }
    std::printf("%d loads; each module's own time in ms (means)\n", counted);
    std::printf("%-28s %16s %18s\n", "", "document start", "DOMContentLoaded");
    double start_total = 0, dcl_total = 0;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        const double start = counted ? start_sum[i] / counted : 0, dcl = counted ? dcl_sum[i] / counted : 0;
        start_total += start, dcl_total += dcl;
        std::printf("%-28s %16.3f %18.3f\n", names[i].c_str(), start, dcl);
    }
    std::printf("%-28s %16.3f %18.3f\n", "all", start_total, dcl_total);
    return 0;
}

// Millisecond-rounded values jitter across the rounding, so their mean resolves finer than a median.
double mean(const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values) sum += value;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// The time from the first mark a frame holds to its last: what the scripts between them cost there.
double marked_span(const std::vector<double>& marks) {
    double first = NAN, last = NAN;
    for (const double mark : marks) {
        if (std::isnan(mark)) continue;
        if (std::isnan(first)) first = mark;
        last = mark;
    }
    return std::isnan(first) ? NAN : last - first;
}

struct ColdLoad {
    Sample sample;
    std::vector<double> top_marks;
    std::vector<double> frame_spans;  // one per subframe
};

constexpr const char* kColdMarks =
    "[window.__keloMarks || [], Array.from({length: frames.length}, (_, i) => {"
    " try { return frames[i].__keloMarks || []; } catch (_) { return []; } })]";

void on_cold_marks(GObject* view, GAsyncResult* result, gpointer data) {
    auto* load = static_cast<ColdLoad*>(data);
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (value && jsc_value_is_array(value)) {
        JSCValue* top = jsc_value_object_get_property_at_index(value, 0);
        JSCValue* frames = jsc_value_object_get_property_at_index(value, 1);
        load->top_marks = numbers(top);
        JSCValue* length = jsc_value_object_get_property(frames, "length");
        for (int i = 0, count = jsc_value_to_int32(length); i < count; ++i) {
            JSCValue* frame = jsc_value_object_get_property_at_index(frames, i);
            load->frame_spans.push_back(marked_span(numbers(frame)));
            g_object_unref(frame);
        }
        g_object_unref(length);
        g_object_unref(top);
        g_object_unref(frames);
    }
    if (value) g_object_unref(value);
    g_main_loop_quit(loop);
}

// One load in a web process started for it, which ends with it; the app's scripts warmed up as the app does.
ColdLoad cold_load(const std::string& url, const std::vector<kelo::InitScript>& scripts,
                   const std::vector<kelo::InitScript>& app_scripts) {
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    WebKitWebView* view = make_view(context, scripts);
    ColdLoad load;
    if (!app_scripts.empty()) kelo::platform::warm_up(view, app_scripts, /*after_blank=*/false);
    started = g_get_monotonic_time();
    webkit_web_view_load_uri(view, url.c_str());
    g_main_loop_run(loop);
    load.sample = last;
    webkit_web_view_evaluate_javascript(view, kColdMarks, -1, nullptr, nullptr, nullptr, on_cold_marks, &load);
    g_main_loop_run(loop);
    gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
    g_object_unref(context);
    return load;
}

int cold(const std::string& url, int rounds, const std::vector<kelo::InitScript>& scripts, bool warmed) {
    std::vector<std::string> names, bare_names;
    const auto with_scripts = marked(scripts, names);
    // What the marks cost by themselves: the same marks around a script of one token, in every frame.
    const auto marks_only = marked({kelo::InitScript{.source = "0", .all_frames = true}}, bare_names);
    std::vector<ColdLoad> with, without;
    for (int round = 0; round < rounds + 1; ++round) {
        // Turns alternate, so whatever the first load of a pair pays, both pay alike.
        const bool with_first = round % 2;
        for (const bool scripted : {with_first, !with_first}) {
            ColdLoad load = cold_load(url, scripted ? with_scripts : marks_only,
                                      scripted && warmed ? scripts : std::vector<kelo::InitScript>{});
            if (round == 0) continue;  // the first pair warms the files both read
            (scripted ? with : without).push_back(std::move(load));
        }
    }
    auto page = [](const std::vector<ColdLoad>& loads, double Sample::*field) {
        std::vector<double> values;
        for (const auto& load : loads) values.push_back(load.sample.*field);
        return field == &Sample::finished ? median(values) : mean(values);
    };
    auto spans = [](const std::vector<ColdLoad>& loads, bool frames) {
        std::vector<double> values;
        for (const auto& load : loads) {
            if (!frames) values.push_back(marked_span(load.top_marks));
            else
                for (const double span : load.frame_spans)
                    if (!std::isnan(span)) values.push_back(span);
        }
        return values;
    };
    std::printf("%d loads each, every one in a fresh web process; ms from navigation start (page: means; finished: "
                "medians)\n",
                rounds);
    std::printf("%-18s %16s %8s %10s\n", "", "DOMContentLoaded", "load", "finished");
    for (const auto* loads : {&without, &with})
        std::printf("%-18s %16.2f %8.2f %10.2f\n", loads == &with ? "with scripts" : "without scripts",
                    page(*loads, &Sample::dom_content_loaded), page(*loads, &Sample::load),
                    page(*loads, &Sample::finished));
    const auto top = spans(with, false), top_bare = spans(without, false);
    std::printf("document start, top frame: %.3f ms the scripts (median %.3f), %.3f ms the marks alone\n", mean(top),
                median(top), mean(top_bare));
    const auto frames = spans(with, true), frames_bare = spans(without, true);
    if (!frames.empty())
        std::printf("document start, each subframe: %.3f ms the scripts (median %.3f), %.3f ms the marks alone\n",
                    mean(frames), median(frames), mean(frames_bare));
    std::printf("%-28s %16s\n", "top frame, module by module", "document start");
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        std::vector<double> own;
        for (const auto& load : with)
            if (load.top_marks.size() == names.size()) own.push_back(load.top_marks[i + 1] - load.top_marks[i]);
        std::printf("%-28s %16.3f\n", names[i].c_str(), mean(own));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string url = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 30;
    const bool modules = argc > 3 && std::strcmp(argv[3], "--by-module") == 0;
    const bool fresh = argc > 3 && std::strcmp(argv[3], "--cold") == 0;
    start_toolkit(&argc, &argv);
    loop = g_main_loop_new(nullptr, FALSE);

    // The scripts exactly as the app installs them for its main window.
    kelo::AppState state;
    state.config = kelo::parse_kelo_config(kelo::embedded_kelo_config()).value();
    state.manifest = kelo::parse_manifest(kelo::embedded_manifest()).value();
    const auto plan = kelo::window_plan(state, {.start = url, .label = "kelo"}, {}).value();
    if (modules) return by_module(url, rounds, plan.scripts);
    if (fresh) return cold(url, rounds, plan.scripts, !(argc > 4 && std::strcmp(argv[4], "--no-warm-up") == 0));

    // Each view has a context, so a web process, of its own: their CPU time is the steadier measure.
    Run without{make_view(webkit_web_context_new_ephemeral(), {}), {}};
    Run with{make_view(webkit_web_context_new_ephemeral(), plan.scripts), {}};
    for (Run* run : {&without, &with}) {
        const auto before = web_processes();
        started = g_get_monotonic_time();
        webkit_web_view_load_uri(run->view, url.c_str());
        g_main_loop_run(loop);
        for (const pid_t pid : web_processes())
            if (std::find(before.begin(), before.end(), pid) == before.end()) run->web_process = pid;
    }
    for (int round = 0; round < rounds + 2; ++round) {
        if (round == 2)
            for (Run* run : {&without, &with}) run->cpu_at_start = cpu_seconds(run->web_process);
        // Turns alternate, so whatever the first load of a pair pays, both pay alike.
        Run* first = round % 2 ? &with : &without;
        Run* second = round % 2 ? &without : &with;
        for (Run* run : {first, second}) {
            started = g_get_monotonic_time();
            webkit_web_view_load_uri(run->view, url.c_str());
            g_main_loop_run(loop);
            if (round >= 2) run->samples.push_back(last);  // the first loads warm the caches
        }
    }
    struct Figures {
        double dom_content_loaded, load, finished;
    };
    auto figures = [](const Run& run) {
        std::vector<double> dcl, load, done;
        for (const auto& s : run.samples)
            dcl.push_back(s.dom_content_loaded), load.push_back(s.load), done.push_back(s.finished);
        return Figures{mean(dcl), mean(load), median(done)};
    };
    const Figures a = figures(without), b = figures(with);
    std::printf("%d loads each, %zu scripts; ms from navigation start (page: means; finished: medians)\n", rounds,
                plan.scripts.size());
    std::printf("%-18s %16s %8s %10s\n", "", "DOMContentLoaded", "load", "finished");
    std::printf("%-18s %16.2f %8.2f %10.2f\n", "without scripts", a.dom_content_loaded, a.load, a.finished);
    std::printf("%-18s %16.2f %8.2f %10.2f\n", "with scripts", b.dom_content_loaded, b.load, b.finished);
    std::printf("with / without: DOMContentLoaded %.3f, load %.3f, finished %.3f\n",
                b.dom_content_loaded / a.dom_content_loaded, b.load / a.load, b.finished / a.finished);
    const double cpu_without = (cpu_seconds(without.web_process) - without.cpu_at_start) * 1000 / rounds;
    const double cpu_with = (cpu_seconds(with.web_process) - with.cpu_at_start) * 1000 / rounds;
    std::printf("web process CPU per load: %.2f ms without, %.2f ms with scripts, ratio %.3f\n", cpu_without,
                cpu_with, cpu_with / cpu_without);
    return 0;
}
