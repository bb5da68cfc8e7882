// Find in a long page: the find panel's search and highlight against the engine's own find
// controller, in the same web view, in turns, for each query given. Times are taken here, from
// the call to the answer, so both pay the same trip to the web process and back:
//   panel search       keloFind.search(query): every match collected and highlighted;
//   engine count       webkit_find_controller_count_matches;
//   engine search      webkit_find_controller_search, which highlights every match too;
//   ... + frame        the same, until the frame with the highlights has been painted.
// Both stop at the panel's 1000 matches. Then, as a user types the first query one letter
// every TYPING_MS into the open panel: how many searches ran before the typing stopped, and
// the longest the page was unresponsive meanwhile and up to the search after it.
//
// usage: kelo-bench-find URL ROUNDS QUERY...   (needs a display; bench/find.py gives it one)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/config/build_inputs.h"
#include "app/config/config_parser.h"
#include "app/window/window_builder.h"
#include "median.h"
#include "offscreen_view.h"

namespace {

constexpr guint kMaxMatches = 1000;  // the panel's own limit
constexpr int kTypingMs = 60;        // a fast typist, inside the panel's 120 ms wait

GMainLoop* loop = nullptr;

double now_ms() { return g_get_monotonic_time() / 1000.0; }

// Runs the main loop until `done` is set by a callback.
void wait_for(const bool& done) {
    while (!done) g_main_context_iteration(nullptr, TRUE);
}

struct Answer {
    bool done = false;
    double at = 0;
    std::string json;
};

void on_script(GObject* view, GAsyncResult* result, gpointer data) {
    auto* answer = static_cast<Answer*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    answer->at = now_ms();
    if (value) {
        g_autofree char* json = jsc_value_to_json(value, 0);
        answer->json = json ? json : "";
        g_object_unref(value);
    } else {
        answer->json = std::string("error: ") + (error ? error->message : "?");
        g_clear_error(&error);
    }
    answer->done = true;
}

// Calls `body` as an async function in the page with `query` as its argument; milliseconds to the answer.
double call(WebKitWebView* view, const char* body, const std::string& query, std::string* json = nullptr) {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "query", "s", query.c_str());
    Answer answer;
    const double start = now_ms();
    webkit_web_view_call_async_javascript_function(view, body, -1, g_variant_dict_end(&arguments), nullptr, nullptr,
                                                   nullptr, on_script, &answer);
    wait_for(answer.done);
    if (json) *json = answer.json;
    return answer.at - start;
}

constexpr const char* kPanelSearch = "const s = keloFind.search(query); return [s.matchCount, s.truncated];";
constexpr const char* kNextFrame = "await new Promise(done => requestAnimationFrame(() => setTimeout(done)));";
constexpr const char* kPanelClose = "keloFind.close(); keloFind.search('');";

// One letter of the query every kTypingMs into the open panel's input, as input events; meanwhile a
// 5 ms timer notes how late it runs. Answers [searches that ran while typing, longest delay of the
// timer while typing, longest delay up to the search after the typing, matches found]. The panel is
// open and drawn before the typing starts, as it is when a user starts typing.
constexpr const char* kTyping = R"(
  keloFind.close();
  keloFind.search("");
  keloFind.open();
  const input = document.querySelector("#kelo-find-panel input");
  input.value = "";
  await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 100))));
  const queries = [];
  let last = performance.now(), typingWorst = 0, worst = 0, typing = true;
  const ticker = setInterval(() => {
    const now = performance.now();
    const late = now - last - 5;
    last = now;
    worst = Math.max(worst, late);
    if (typing) typingWorst = Math.max(typingWorst, late);
  }, 5);
  for (let i = 1; i <= query.length; i++) {
    input.value = query.slice(0, i);
    input.dispatchEvent(new Event("input", { bubbles: true }));
    await new Promise(done => setTimeout(done, TYPING_MS));
    queries.push(keloFind.getState().query);
  }
  typing = false;
  while (keloFind.getState().query !== query) await new Promise(done => setTimeout(done, 5));
  await new Promise(done => requestAnimationFrame(() => setTimeout(done, 20)));
  clearInterval(ticker);
  const searched = new Set(queries.filter(text => text !== "")).size;
  const state = keloFind.getState();
  keloFind.close();
  return [searched, typingWorst, worst, state.matchCount];
)";

struct Engine {
    WebKitFindController* controller = nullptr;
    bool done = false;
    double at = 0;
    guint count = 0;
};

void on_found(WebKitFindController*, guint count, gpointer data) {
    auto* engine = static_cast<Engine*>(data);
    engine->count = count;
    engine->at = now_ms();
    engine->done = true;
}

void on_not_found(WebKitFindController*, gpointer data) { on_found(nullptr, 0, data); }

// webkit_find_controller_count_matches or _search; milliseconds to the signal with its answer.
double engine_find(Engine& engine, void (*find)(WebKitFindController*, const gchar*, guint32, guint),
                   const std::string& query) {
    engine.done = false;
    const double start = now_ms();
    find(engine.controller, query.c_str(), WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE, kMaxMatches);
    wait_for(engine.done);
    return engine.at - start;
}

void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer done) {
    if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s URL ROUNDS QUERY...\n", argv[0]);
        return 2;
    }
    const std::string url = argv[1];
    const int rounds = std::max(1, std::atoi(argv[2]));
    const std::vector<std::string> queries(argv + 3, argv + argc);
    start_toolkit(&argc, &argv);
    loop = g_main_loop_new(nullptr, FALSE);

    // The scripts as the app installs them for a main window with find on.
    kelo::AppState state;
    state.config = kelo::parse_kelo_config(kelo::embedded_kelo_config()).value();
    state.manifest = kelo::parse_manifest(kelo::embedded_manifest()).value();
    state.config.windows.front().enable_find = true;
    const auto plan = kelo::window_plan(state, {.start = url, .label = "kelo"}, {}).value();

    WebKitWebView* view = offscreen_view(webkit_web_context_new_ephemeral(), plan.scripts);
    bool loaded = false;
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), &loaded);
    webkit_web_view_load_uri(view, url.c_str());
    wait_for(loaded);
    std::string size;
    call(view, "await new Promise(done => setTimeout(done, 500)); return document.body.textContent.length;", "", &size);

    Engine engine{webkit_web_view_get_find_controller(view)};
    g_signal_connect(engine.controller, "found-text", G_CALLBACK(on_found), &engine);
    g_signal_connect(engine.controller, "counted-matches", G_CALLBACK(on_found), &engine);
    g_signal_connect(engine.controller, "failed-to-find-text", G_CALLBACK(on_not_found), &engine);

    std::printf("page of %s characters; ms from the call to the answer (medians of %d); at most %u matches\n",
                size.c_str(), rounds, kMaxMatches);
    std::printf("%-12s %8s %14s %14s %13s %16s %18s\n", "query", "matches", "panel search", "engine count",
                "engine search", "panel + frame", "engine + frame");
    for (const std::string& query : queries) {
        std::vector<double> panel, panel_frame, count, search, search_frame;
        std::string matches;
        guint engine_matches = 0;
        for (int round = 0; round < rounds + 1; ++round) {
            // Turns alternate, so whatever the first of a pair pays, both pay alike.
            const bool panel_first = round % 2 == 0;
            double p = 0, pf = 0, c = 0, s = 0, sf = 0;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == panel_first) {
                    p = call(view, kPanelSearch, query, &matches);
                    pf = p + call(view, kNextFrame, query);
                    call(view, kPanelClose, query);
                    call(view, kNextFrame, query);
                } else {
                    c = engine_find(engine, webkit_find_controller_count_matches, query);
                    s = engine_find(engine, webkit_find_controller_search, query);
                    engine_matches = engine.count;
                    sf = s + call(view, kNextFrame, query);
                    webkit_find_controller_search_finish(engine.controller);
                    call(view, kNextFrame, query);
                }
            }
            if (round == 0) continue;  // the first turns warm the caches
            panel.push_back(p), panel_frame.push_back(pf), count.push_back(c), search.push_back(s);
            search_frame.push_back(sf);
        }
        const std::string engine_text = engine_matches == G_MAXUINT ? "more" : std::to_string(engine_matches);
        std::printf("%-12s %8s %14.1f %14.1f %13.1f %16.1f %18.1f\n", query.c_str(), matches.c_str(), median(panel),
                    median(count), median(search), median(panel_frame), median(search_frame));
        std::printf("%-12s panel / engine: search %.2f (to the count), %.2f (to the search); with the frame %.2f;"
                    " engine found %s\n",
                    "", median(panel) / median(count), median(panel) / median(search),
                    median(panel_frame) / median(search_frame), engine_text.c_str());
    }

    std::string typing = kTyping;
    typing.replace(typing.find("TYPING_MS"), 9, std::to_string(kTypingMs));
    std::string typed;
    call(view, typing.c_str(), queries.front(), &typed);
    std::printf("typing \"%s\", a letter every %d ms: [searches while typing, longest stall while typing (ms), "
                "longest stall up to the search after it (ms), matches] = %s\n",
                queries.front().c_str(), kTypingMs, typed.c_str());
    return 0;
}
