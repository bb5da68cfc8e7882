// The find panel: matching rules, the mark highlighter that jsdom runs (it has no CSS highlight API), stepping,
// the counter, the debounce, following the page, and the find keys. The engine's highlight path: tests/e2e.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const vm = require("node:vm");
const { JSDOM } = require("jsdom");
const { installClock, settle } = require("./fake_clock");

const { moduleSource, runModules } = require("./page_modules");

const LINUX_UA = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)";
const MAC_UA = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)";

function installFrameClock(window) {
  const clock = installClock(window);
  clock.frames = [];
  window.requestAnimationFrame = (callback) => clock.frames.push(callback);
  clock.frame = () => clock.frames.splice(0).forEach((callback) => callback());
  return clock;
}

// body: the page's markup; config: window.keloConfig (undefined leaves it out); injector: run the style injector first;
// prepare(window): runs before the module, as the page's own earlier scripts would.
function openPage(options = {}) {
  const { body = "", userAgent = LINUX_UA, injector = true, prepare } = options;
  const config = "config" in options ? options.config : { enable_find: true };
  const dom = new JSDOM(`<!doctype html><html><head></head><body>${body}</body></html>`, {
    runScripts: "outside-only", url: "https://app.example.com/",
  });
  const { window } = dom;
  Object.defineProperty(window.navigator, "userAgent", { value: userAgent, configurable: true });
  const clock = installFrameClock(window);
  const scrolled = [];
  // jsdom lays nothing out and has no scrollIntoView; record what would have been scrolled to.
  window.Element.prototype.scrollIntoView = function (options) {
    scrolled.push([this, options]);
  };
  if (config !== undefined) window.keloConfig = config;
  if (prepare) prepare(window);
  if (injector) runModules(dom, "style_injector");
  runModules(dom, "find_panel");
  return { dom, window, document: window.document, clock, scrolled, find: window.keloFind };
}

const marks = (document) => [...document.querySelectorAll("mark[data-kelo-find]")];
const markTexts = (document) => marks(document).map((mark) => mark.textContent);
const activeMarks = (document) => [...document.querySelectorAll("mark[data-kelo-find-active]")];
const panelOf = (document) => document.getElementById("kelo-find-panel");
const inputOf = (document) => panelOf(document).querySelector("input");
const counterText = (document) => panelOf(document).querySelector("[data-kelo-find-counter]").textContent;
const statusText = (document) => panelOf(document).querySelector("[data-kelo-find-status]").textContent;

function key(window, target, init) {
  const event = new window.KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
}

function type(window, text) {
  const input = inputOf(window.document);
  input.value = text;
  input.dispatchEvent(new window.Event("input", { bubbles: true }));
}

const state = (find) => {
  const { enabled, isOpen, query, matchCount, activeIndex, truncated } = find.getState();
  return { enabled, isOpen, query, matchCount, activeIndex, truncated };
};

test("without enable_find exactly true the module is a stand-by object and installs nothing", () => {
  for (const config of [undefined, {}, { enable_find: "true" }, { enable_find: 1 }, null]) {
    const { window, document, find } = openPage({ config, body: "<p>word word</p>" });
    const label = JSON.stringify(config);
    const idle = { enabled: false, isOpen: false, query: "", matchCount: 0, activeIndex: -1, truncated: false };
    for (const call of [() => find.open(), () => find.search("word"), () => find.next(), () => find.previous(),
      () => find.close(), () => find.getState()]) {
      assert.deepEqual({ ...call() }, idle, label);
    }
    assert.equal(find.getFindShortcutAction({ key: "f", ctrlKey: true }), "", label);
    assert.equal(key(window, document.body, { key: "f", ctrlKey: true }).defaultPrevented, false, label);
    assert.equal(panelOf(document), null, label);
    assert.equal(document.getElementById("kelo-find-style"), null, label);
    assert.deepEqual(marks(document), [], label);
    assert.equal(window.__KELO_FIND_SCRIPT__, true, label);
  }
});

test("a second run changes nothing, and page globals with the module's names do not reach its state", () => {
  const { window, document, find } = openPage({
    body: "<p>one two one</p>",
    prepare(window) {
      // Names a page could well use for its own globals.
      window.eval("var query = 'page'; var matches = []; var panel = 1; var isOpen = true; function close() {}");
    },
  });
  window.eval(moduleSource("find_panel"));
  assert.equal(window.keloFind, find);
  key(window, document.body, { key: "f", ctrlKey: true });
  assert.equal(document.querySelectorAll("#kelo-find-panel").length, 1);
  assert.equal(find.search("one").matchCount, 2);
  assert.equal(window.query, "page");
  assert.equal(window.isOpen, true);

  const guarded = openPage({ prepare: (window) => { window.__KELO_FIND_SCRIPT__ = true; } });
  assert.equal(guarded.window.keloFind, undefined);
});

test("the first open builds the panel with its style sheet, shows it and focuses the input", () => {
  for (const injector of [true, false]) {
    const { document, clock, find } = openPage({ injector, body: "<p>text</p>" });
    assert.equal(panelOf(document), null);
    assert.deepEqual({ ...find.open() },
      { enabled: true, isOpen: true, query: "", matchCount: 0, activeIndex: -1, truncated: false });
    const panel = panelOf(document);
    assert.equal(panel.parentNode, document.body);
    assert.deepEqual([panel.getAttribute("role"), panel.getAttribute("aria-label"), panel.getAttribute("data-visible")],
      ["search", "Find in page", "true"]);
    const [input, counter, back, forward, closer, status, ...rest] = panel.children;
    assert.deepEqual(rest, []);
    assert.deepEqual(
      [input.tagName, input.type, input.getAttribute("autocomplete"), input.spellcheck, input.placeholder,
        input.getAttribute("aria-label")],
      ["INPUT", "search", "off", false, "Find", "Find in page"]);
    assert.deepEqual([counter.tagName, counter.getAttribute("data-kelo-find-counter"), counter.textContent],
      ["SPAN", "", "0/0"]);
    assert.deepEqual([back, forward, closer].map((b) => [b.type, b.textContent, b.title, b.getAttribute("aria-label")]), [
      ["button", "<", "Find Previous", "Find Previous"],
      ["button", ">", "Find Next", "Find Next"],
      ["button", "x", "Close Find", "Close Find"],
    ]);
    assert.deepEqual([status.tagName, status.getAttribute("data-kelo-find-status"), status.textContent],
      ["SPAN", "", ""]);

    const style = document.getElementById("kelo-find-style");
    assert.equal(style.tagName, "STYLE", `injector=${injector}`);
    assert.match(style.textContent, /#kelo-find-panel\[data-visible="true"\]\s*\{\s*display: flex/);
    assert.match(style.textContent, /::highlight\(kelo-find-active\)/);
    assert.match(style.textContent, /mark\[data-kelo-find\]\[data-kelo-find-active\]/);

    assert.notEqual(document.activeElement, input);
    clock.frame();
    assert.equal(document.activeElement, input);

    find.close();
    find.open();
    assert.equal(document.querySelectorAll("#kelo-find-panel").length, 1);
    assert.equal(document.querySelectorAll("#kelo-find-style").length, 1);
  }
});

test("matching: case-blind, non-overlapping, within one text node, only visible page text", () => {
  const cases = [
    // [body, query, marked texts]
    ["<p>aaaa</p>", "aa", ["aa", "aa"]],
    ["<p>aaa</p>", "aa", ["aa"]],
    ["<p>Kelo KELO kelo</p>", "kElO", ["Kelo", "KELO", "kelo"]],
    ["<p>wr<b>app</b>ed and wrapped</p>", "wrapped", ["wrapped"]],
    ["<p>one</p><div><span>one</span> two <i>one</i></div>", "one", ["one", "one", "one"]],
    ['<p style="display: none">seen</p><p class="x">seen</p>', "seen", ["seen", "seen"]],
    ["<input value='word'><textarea>word</textarea><select><option>word</option></select>" +
      "<script>word</script><style>word{}</style><noscript>word</noscript><p>word</p>", "word", ["word"]],
    ["<div hidden><p>word</p></div><div aria-hidden='true'><b>word</b></div><div aria-hidden='false'>word</div>",
      "word", ["word"]],
    ["<div contenteditable='true'><p>word</p></div><div contenteditable='false'>word</div>", "word", ["word"]],
    ["<p>İ</p>", "i̇", ["İ"]], // lower-casing makes the query longer than the text it matched
    ["<p>word</p>", "", []],
    ["<p>word</p>", "missing", []],
  ];
  for (const [body, query, expected] of cases) {
    const { document, find } = openPage({ body });
    const result = find.search(query);
    const label = `${body} / ${query}`;
    assert.deepEqual(markTexts(document), expected, label);
    assert.equal(result.matchCount, expected.length, label);
    assert.equal(result.activeIndex, expected.length ? 0 : -1, label);
  }
});

test("the panel's own text is never a match", () => {
  const { document, find } = openPage({ body: "<p>Find 0/0</p>" });
  find.open();
  assert.equal(find.search("Find").matchCount, 1);
  assert.equal(find.search("0/0").matchCount, 1);
  assert.equal(marks(document)[0].closest("#kelo-find-panel"), null);
});

test("the counter and status: 0/0 before a search, No results, position, and + at the cap", () => {
  const { document, find } = openPage({ body: `<p>${"hit ".repeat(1500)}</p><p>other</p>` });
  find.open();
  assert.deepEqual([counterText(document), statusText(document)], ["0/0", ""]);
  find.search("nothing here");
  assert.deepEqual([counterText(document), statusText(document)], ["0/0", "No results"]);
  assert.equal(inputOf(document).value, "nothing here");
  find.search("other");
  assert.deepEqual([counterText(document), statusText(document)], ["1/1", ""]);
  const capped = find.search("hit");
  assert.deepEqual([capped.matchCount, capped.truncated], [1000, true]);
  assert.equal(marks(document).length, 1000);
  assert.deepEqual([counterText(document), statusText(document)], ["1/1000+", ""]);
  find.previous();
  assert.equal(counterText(document), "1000/1000+");
  find.search("");
  assert.deepEqual([counterText(document), statusText(document)], ["0/0", ""]);
  assert.equal(find.getState().truncated, false);
});

test("Enter and Shift+Enter step with wrapping; Escape closes, unmarks and merges the text back", async () => {
  const { window, document, clock, scrolled, find } = openPage({ body: "<p id='p'>cat dog cat dog cat</p>" });
  find.open();
  type(window, "cat");
  assert.equal(find.getState().matchCount, 0);
  await clock.advanceBy(120);
  {
    const input = inputOf(document);
    const marked = marks(document);
    assert.equal(marked.length, 3);
    const activeAt = () => marked.indexOf(activeMarks(document)[0]);
    assert.deepEqual([activeAt(), activeMarks(document).length, counterText(document)], [0, 1, "1/3"]);
    const [scrolledTo, options] = scrolled.at(-1);
    assert.equal(scrolledTo, marked[0]);
    assert.deepEqual({ ...options }, { block: "center", inline: "nearest" });

    const steps = [
      // [shift, active index after the key]
      [false, 1], [false, 2], [false, 0], [true, 2], [true, 1], [true, 0],
    ];
    for (const [shiftKey, expected] of steps) {
      const event = key(window, input, { key: "Enter", shiftKey });
      assert.equal(event.defaultPrevented, true);
      assert.deepEqual([activeAt(), find.getState().activeIndex, counterText(document)],
        [expected, expected, `${expected + 1}/3`], `shift=${shiftKey}`);
      assert.equal(scrolled.at(-1)[0], marked[expected]);
    }

    // The buttons do the same.
    panelOf(document).querySelector("[title='Find Next']").click();
    assert.equal(counterText(document), "2/3");
    panelOf(document).querySelector("[title='Find Previous']").click();
    assert.equal(counterText(document), "1/3");

    let seenByPage = 0;
    window.addEventListener("keydown", () => seenByPage++);
    const escape = key(window, input, { key: "Escape" });
    assert.equal(escape.defaultPrevented, true);
    assert.equal(seenByPage, 0);
    assert.deepEqual(state(find),
      { enabled: true, isOpen: false, query: "cat", matchCount: 0, activeIndex: -1, truncated: false });
    assert.equal(panelOf(document).hasAttribute("data-visible"), false);
    assert.deepEqual(marks(document), []);
    const paragraph = document.getElementById("p");
    assert.deepEqual([paragraph.childNodes.length, paragraph.textContent], [1, "cat dog cat dog cat"]);
    assert.equal(counterText(document), "0/0");

    // Reopening searches the kept text again.
    assert.equal(find.open().matchCount, 3);
    assert.equal(inputOf(document).value, "cat");
    panelOf(document).querySelector("[title='Close Find']").click();
    assert.equal(find.getState().isOpen, false);
    assert.deepEqual(marks(document), []);
  }
});

test("typing is debounced; next() before the debounce searches at once and moves to the second match", async () => {
  const { window, document, clock, find } = openPage({ body: "<p>ab abc abcd</p>" });
  find.open();
  type(window, "a");
  await clock.advanceBy(100);
  type(window, "ab");
  await clock.advanceBy(100);
  assert.equal(find.getState().query, "");
  await clock.advanceBy(20);
  assert.deepEqual([find.getState().query, find.getState().matchCount], ["ab", 3]);
  assert.equal(marks(document).length, 3);

  const fresh = openPage({ body: "<p>ab abc abcd</p>" });
  fresh.find.open();
  type(fresh.window, "abc");
  assert.deepEqual([fresh.find.next().activeIndex, fresh.find.getState().matchCount], [1, 2]);
  assert.equal(counterText(fresh.document), "2/2");
  await fresh.clock.advanceBy(500);
  assert.equal(fresh.find.getState().activeIndex, 1); // the typed text's pending search was replaced
});

test("while open the page's changes are searched again after the debounce; the panel's own are not", async () => {
  const { window, document, clock, find } = openPage({ body: "<main><p>note</p><p>note</p><p id='q'>plain</p></main>" });
  find.open();
  find.search("note");
  find.next();
  assert.deepEqual([find.getState().matchCount, find.getState().activeIndex], [2, 1]);

  // Changes inside the panel alone: no new search, the active match stays.
  panelOf(document).querySelector("[data-kelo-find-status]").textContent = "note";
  panelOf(document).appendChild(document.createElement("span"));
  await clock.advanceBy(500);
  assert.deepEqual([find.getState().matchCount, find.getState().activeIndex], [2, 1]);

  // Page text added and edited is found 120 ms after the last change.
  const added = document.createElement("p");
  added.textContent = "another note";
  document.querySelector("main").appendChild(added);
  await clock.advanceBy(60);
  document.getElementById("q").firstChild.data = "note, note";
  await clock.advanceBy(100);
  assert.equal(find.getState().matchCount, 2);
  await clock.advanceBy(20);
  assert.deepEqual([find.getState().matchCount, find.getState().activeIndex], [5, 0]);
  assert.equal(counterText(document), "1/5");

  // Closed: a search still works, but the page is no longer followed.
  find.close();
  find.search("note");
  added.textContent = "note note note";
  await clock.advanceBy(500);
  assert.equal(find.getState().matchCount, 5);
  assert.equal(added.querySelectorAll("mark").length, 0);
});

test("without a body nothing is searchable and the panel goes on the root element", () => {
  const { document, find } = openPage({ body: "<p>word</p>" });
  document.body.remove();
  assert.equal(find.search("word").matchCount, 0);
  find.open();
  assert.equal(panelOf(document).parentNode, document.documentElement);
});

test("find keys: Ctrl+F, Ctrl+G and Ctrl+Shift+G off macOS, and nothing else", () => {
  const cases = [
    // [key event fields, action on Linux]
    [{ key: "f", ctrlKey: true }, "open"],
    [{ key: "F", ctrlKey: true }, "open"],
    [{ key: "g", ctrlKey: true }, "next"],
    [{ key: "G", ctrlKey: true, shiftKey: true }, "previous"],
    [{ key: "F", ctrlKey: true, shiftKey: true }, ""],
    [{ key: "f", ctrlKey: true, altKey: true }, ""],
    [{ key: "f", ctrlKey: true, metaKey: true }, ""],
    [{ key: "f", metaKey: true }, ""],
    [{ key: "f" }, ""],
    [{ key: "h", ctrlKey: true }, ""],
    [{ ctrlKey: true }, ""],
  ];
  const linux = openPage();
  const mac = openPage({ userAgent: MAC_UA });
  for (const [init, action] of cases) {
    const label = JSON.stringify(init);
    assert.equal(linux.find.getFindShortcutAction(init), action, label);
    assert.equal(linux.find.getFindShortcutAction(new linux.window.KeyboardEvent("keydown", init)), action, label);
    assert.equal(key(linux.window, linux.document.body, init).defaultPrevented, action !== "", label);
    assert.equal(mac.find.getFindShortcutAction(init), "", label);
    assert.equal(key(mac.window, mac.document.body, init).defaultPrevented, false, label);
  }
  assert.equal(panelOf(mac.document), null);
});

test("the key listener acts after the page, stands back when it prevented the key, and leaves propagation", () => {
  const { window, document, find } = openPage({ body: "<p>x x x</p><div id='editor'>x</div>" });
  const editor = document.getElementById("editor");
  editor.addEventListener("keydown", (event) => {
    if (event.ctrlKey && event.key === "f") event.preventDefault();
  });
  key(window, editor, { key: "f", ctrlKey: true });
  assert.equal(panelOf(document), null);

  let reachedLater = 0;
  window.addEventListener("keydown", () => reachedLater++);
  key(window, document.body, { key: "f", ctrlKey: true });
  assert.equal(find.getState().isOpen, true);
  assert.equal(reachedLater, 1);
  find.search("x");
  key(window, document.body, { key: "g", ctrlKey: true });
  assert.equal(find.getState().activeIndex, 1);
  key(window, document.body, { key: "G", ctrlKey: true, shiftKey: true });
  key(window, document.body, { key: "G", ctrlKey: true, shiftKey: true });
  assert.equal(find.getState().activeIndex, 3);

  // The function is looked up on window.keloFind when the key comes.
  const calls = [];
  window.keloFind = { next: () => calls.push("next") };
  key(window, document.body, { key: "g", ctrlKey: true });
  assert.deepEqual(calls, ["next"]);
  window.keloFind = 42;
  assert.equal(key(window, document.body, { key: "f", ctrlKey: true }).defaultPrevented, true);
});

test("a site's own global Highlight or CSS, a class or a var, does not take the engine's place", async () => {
  // The engine's highlight API as the module meets it at document start.
  const engine = { registry: null, constructed: 0 };
  const prepare = (window) => {
    engine.registry = new window.Map();
    window.CSS = { highlights: engine.registry };
    window.Highlight = class {
      constructor(...ranges) {
        engine.constructed++;
        this.size = ranges.length;
      }
    };
  };
  // The site's script, after the module, as the page's own scripts run.
  const sites = {
    "a class": "class Highlight { constructor() { throw new TypeError('the site\\'s own'); } }",
    "a var": "var Highlight = 1; var CSS = { highlights: null };",
  };
  for (const [kind, script] of Object.entries(sites)) {
    const page = openPage({ body: "<p>apple and apple</p>", prepare });
    new vm.Script(script).runInContext(page.dom.getInternalVMContext());
    const state = page.find.search("apple");
    assert.equal(state.matchCount, 2, kind);
    assert.equal(engine.registry.get("kelo-find-match").size, 2, kind);
    assert.equal(engine.registry.get("kelo-find-active").size, 1, kind);
    assert.equal(page.document.querySelectorAll("mark").length, 0, kind);
    page.find.close();
    assert.equal(engine.registry.size, 0, kind);
  }
});
