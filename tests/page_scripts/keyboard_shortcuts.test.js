// Keys, zoom and clipboard in the top page on Linux: the key tables, the page's own keys left alone, zoom
// bounds and memory, fullscreen, the editing keys in fields, the Ctrl+V fallback and the input-method guard.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM, VirtualConsole } = require("jsdom");
const { implForWrapper } = require("jsdom/lib/jsdom/living/generated/utils.js");

const { runModules } = require("./page_modules");
const { installClock, settle } = require("./fake_clock");

const LINUX = "Linux x86_64";

// Dispatches a key as one typed by a person (the handlers that need it ignore script-made events);
// public dispatchEvent would mark it untrusted.
function dispatchTrusted(target, event) {
  const impl = implForWrapper(event);
  impl.isTrusted = true;
  implForWrapper(target)._dispatch(impl);
}

// The page after DOMContentLoaded. `page.calls` holds the bridge calls and what else the keys did
// ("close", "isFullscreen", "setFullscreen true", "exec copy", "scroll 0,0", "history back", ...).
async function openPage({ config = {}, platform = LINUX, storage = {}, bridge = true, body = "<input id='field'>",
                          refuse = [], fullscreen = false, clipboard = "plain text" } = {}) {
  const virtualConsole = new VirtualConsole();
  const errors = [];
  virtualConsole.on("error", (...args) => errors.push(args.join(" ")));
  const dom = new JSDOM(`<!doctype html><html><head></head><body>${body}</body></html>`, {
    runScripts: "outside-only", url: "https://app.example.com/doc", virtualConsole,
  });
  const { window } = dom;
  const page = { window, document: window.document, calls: [], errors, clock: installClock(window) };
  window.Date.now = () => page.clock.now;
  Object.defineProperty(window.navigator, "platform", { value: platform, configurable: true });
  for (const [key, value] of Object.entries(storage)) window.localStorage.setItem(key, value);
  window.keloConfig = config;
  const record = (what) => page.calls.push(what);
  if (bridge) {
    window.__KELO__ = {
      invoke(command, args) {
        record(args === undefined ? command : `${command} ${JSON.stringify(args)}`);
        return refuse.includes(command) ? Promise.reject("refused") : Promise.resolve(null);
      },
      window: {
        close: () => record("close"),
        isFullscreen: () => (record("isFullscreen"), Promise.resolve(fullscreen)),
        setFullscreen: (value) => (record(`setFullscreen ${value}`), Promise.resolve()),
      },
    };
  }
  window.scrollTo = (x, y) => record(`scroll ${x},${y}`);
  window.history.back = () => record("history back");
  window.history.forward = () => record("history forward");
  window.document.execCommand = (command, _ui, value) => {
    record(value === undefined ? `exec ${command}` : `exec ${command} ${value}`);
    if (command === "paste") {
      const event = new window.Event("paste", { bubbles: true, cancelable: true });
      event.clipboardData = { getData: (type) => (type === "text/plain" ? clipboard : "<b>rich</b>") };
      window.document.activeElement.dispatchEvent(event);
    }
    return command !== "insertText" || page.insertTextWorks !== false;
  };
  Object.defineProperty(window.navigator, "clipboard", {
    configurable: true,
    value: {
      writeText: (text) => (record(`clipboard write ${text}`), page.clipboardRefuses ? Promise.reject("no") : Promise.resolve()),
      readText: () => (record("clipboard read"), Promise.resolve(clipboard)),
    },
  });
  // jsdom knows contenteditable but not the property that reads it.
  Object.defineProperty(window.HTMLElement.prototype, "isContentEditable", {
    configurable: true,
    get() {
      return Boolean(this.closest("[contenteditable='true'], [contenteditable='']"));
    },
  });
  runModules(dom, "popup_rules", "sign_in_rules", "shared_functions", "keyboard_shortcuts");
  await new Promise((resolve) => window.document.addEventListener("DOMContentLoaded", resolve));
  await settle();
  page.key = async (type, key, options = {}, target = window.document.activeElement || window.document.body) => {
    const event = new window.KeyboardEvent(type, { key, bubbles: true, cancelable: true, ...options });
    if (options.trusted === false) target.dispatchEvent(event);
    else dispatchTrusted(target, event);
    await settle();
    return event;
  };
  // A press: key-down then key-up.
  page.press = async (key, options = {}) => {
    const down = await page.key("keydown", key, options);
    await page.key("keyup", key, options);
    return down;
  };
  page.take = () => page.calls.splice(0);
  page.take();  // what the document load did
  return page;
}

test("the navigation and zoom table: one action a press, on its key-down", async () => {
  const cases = [
    ["[", ['webview_navigate {"action":"back"}']],
    ["]", ['webview_navigate {"action":"forward"}']],
    ["-", ['set_zoom {"percent":90}']],
    ["=", ['set_zoom {"percent":110}']],
    ["+", ['set_zoom {"percent":110}']],
    ["0", ['set_zoom {"percent":100}']],
    ["r", ['webview_navigate {"action":"reload"}']],
    ["R", []],  // Caps Lock: not Ctrl+R
    ["ArrowUp", ["scroll 0,0"]],
    ["ArrowDown", ["scroll 0,0"]],  // jsdom lays nothing out: the body is 0 high
    ["x", []],
  ];
  for (const [key, expected] of cases) {
    const page = await openPage();
    await page.press(key, { ctrlKey: true });
    assert.deepEqual(page.take(), expected, key);
  }
  const plain = await openPage();
  await plain.press("r");
  assert.deepEqual(plain.take(), []);
});

test("on macOS only Cmd+ArrowUp and Cmd+ArrowDown: the menu serves the rest", async () => {
  const page = await openPage({ platform: "MacIntel" });
  await page.press("ArrowUp", { metaKey: true });
  await page.press("r", { metaKey: true });
  await page.press("r", { ctrlKey: true });
  assert.deepEqual(page.take(), ["scroll 0,0"]);
});

test("a key the page keeps for itself is left to it", async () => {
  const page = await openPage({ body: "<div id='editor' tabindex='0'></div>" });
  const editor = page.document.getElementById("editor");
  editor.addEventListener("keydown", (event) => {
    if (event.ctrlKey && ["w", "l", "r", "="].includes(event.key)) event.preventDefault();
  });
  editor.addEventListener("keydown", (event) => {
    if (event.altKey && event.key === "ArrowLeft") event.preventDefault();
  });
  editor.focus();
  for (const key of ["w", "l", "r", "="]) await page.press(key, { ctrlKey: true });
  await page.press("ArrowLeft", { altKey: true });
  assert.deepEqual(page.take(), []);
  // The same keys where the page does not take them.
  editor.blur();
  await page.press("w", { ctrlKey: true });
  await page.press("ArrowLeft", { altKey: true });
  await page.press("r", { ctrlKey: true });
  assert.deepEqual(page.take(), ["close", 'webview_navigate {"action":"back"}', 'webview_navigate {"action":"reload"}']);
});

test("window keys: Ctrl alone, not repeated", async () => {
  const page = await openPage();
  page.document.body.focus();
  await page.key("keydown", "w", { ctrlKey: true, shiftKey: true });
  await page.key("keydown", "w", { ctrlKey: true, repeat: true });
  await page.key("keydown", "q", { ctrlKey: true, altKey: true });
  assert.deepEqual(page.take(), []);
  await page.key("keydown", "W", { ctrlKey: true });
  await page.key("keydown", "q", { ctrlKey: true });
  await page.key("keydown", "l", { ctrlKey: true });
  await page.key("keydown", "ArrowRight", { altKey: true });
  assert.deepEqual(page.take(), ["close", 'quit_app {"askPages":true}', "clipboard write https://app.example.com/doc",
                                 'webview_navigate {"action":"forward"}']);
});

test("a page's made-up key events act on nothing of the app's", async () => {
  const page = await openPage();
  page.document.body.focus();
  for (const [type, key] of [["keydown", "q"], ["keydown", "w"], ["keydown", "r"], ["keydown", "="]]) {
    page.document.body.dispatchEvent(new page.window.KeyboardEvent(type, { key, ctrlKey: true, bubbles: true }));
  }
  await settle();
  assert.deepEqual(page.take(), []);
});

test("Ctrl+L copies by selection when the clipboard refuses", async () => {
  const page = await openPage();
  page.clipboardRefuses = true;
  page.document.body.focus();
  await page.key("keydown", "l", { ctrlKey: true });
  assert.deepEqual(page.take(), ["clipboard write https://app.example.com/doc", "exec copy"]);
  assert.equal(page.document.querySelectorAll("textarea").length, 0);
});

test("with disabled_web_shortcuts the browser keys do nothing, the editing keys still work", async () => {
  const page = await openPage({ config: { disabled_web_shortcuts: true } });
  page.document.body.focus();
  await page.press("F11");
  for (const key of ["w", "q", "l", "r", "="]) await page.press(key, { ctrlKey: true });
  await page.press("ArrowLeft", { altKey: true });
  assert.deepEqual(page.take(), []);
  page.document.getElementById("field").focus();
  const copy = await page.key("keydown", "c", { ctrlKey: true });
  assert.deepEqual(page.take(), ["exec copy"]);
  assert.equal(copy.defaultPrevented, true);
});

test("navigation falls back to history when the native side refuses or there is no bridge", async () => {
  const refused = await openPage({ refuse: ["webview_navigate"] });
  refused.document.body.focus();
  await refused.press("[", { ctrlKey: true });
  assert.deepEqual(refused.take(), ['webview_navigate {"action":"back"}', "history back"]);
  const bare = await openPage({ bridge: false });
  bare.window.nativeNavigate("forward");
  bare.window.nativeNavigate("sideways");
  assert.deepEqual(bare.take(), ["history forward"]);
});

test("zoom: steps of ten within 30 and 200, remembered per origin, the configured zoom on a first visit", async () => {
  const cases = [
    // [stored, config zoom, step, set_zoom percents asked for (load first), stored after]
    ["195%", undefined, ["zoomIn", "zoomIn"], [195, 200, 200], "200%"],
    ["35%", undefined, ["zoomOut"], [35, 30], "30%"],
    [undefined, 25, ["zoomOut"], [25, 30], "30%"],
    [undefined, 100, [], [], null],
    [undefined, 0, ["zoomIn"], [110], "110%"],
    ["abc", undefined, ["zoomIn"], [100, 110], "110%"],  // a stored value that is no number reads as 100
    ["120%", 150, [], [120], "120%"],  // once set, the stored zoom wins over the configuration
  ];
  for (const [stored, zoom, steps, percents, after] of cases) {
    const storage = stored === undefined ? {} : { htmlZoom: stored };
    const virtualConsole = new VirtualConsole();
    const dom = new JSDOM("<!doctype html><body></body>", { runScripts: "outside-only", url: "https://z.example/", virtualConsole });
    const asked = [];
    Object.defineProperty(dom.window.navigator, "platform", { value: LINUX });
    for (const [key, value] of Object.entries(storage)) dom.window.localStorage.setItem(key, value);
    dom.window.keloConfig = { zoom };
    dom.window.__KELO__ = { invoke: (command, args) => (asked.push(args.percent), Promise.resolve(null)) };
    runModules(dom, "shared_functions", "keyboard_shortcuts");
    await new Promise((resolve) => dom.window.document.addEventListener("DOMContentLoaded", resolve));
    for (const step of steps) dom.window[step]();
    const what = `${stored} ${zoom} ${steps}`;
    assert.deepEqual(asked, percents, what);
    assert.equal(dom.window.localStorage.getItem("htmlZoom"), after, what);
  }
});

test("setZoom stores the value even without the bridge, and a page whose storage throws still loads", async () => {
  const bare = await openPage({ bridge: false });
  bare.window.setZoom("130%");
  assert.equal(bare.window.localStorage.getItem("htmlZoom"), "130%");

  const dom = new JSDOM("<!doctype html><body></body>", { runScripts: "outside-only", url: "https://s.example/" });
  const logged = [];
  Object.defineProperty(dom.window, "localStorage", { get() { throw new dom.window.DOMException("denied", "SecurityError"); } });
  dom.window.console.error = (...args) => logged.push(args.map(String).join(" "));
  dom.window.keloConfig = { zoom: 120 };
  runModules(dom, "shared_functions", "keyboard_shortcuts");
  await new Promise((resolve) => dom.window.document.addEventListener("DOMContentLoaded", resolve));
  assert.equal(logged.length, 1);
});

test("F11 toggles the window's fullscreen, or leaves a page's element fullscreen", async () => {
  const page = await openPage();
  page.document.body.focus();
  const pressed = await page.key("keydown", "F11");
  await settle();
  assert.equal(pressed.defaultPrevented, true);
  assert.deepEqual(page.take(), ["isFullscreen", "setFullscreen true"]);
  await page.key("keydown", "F11", { repeat: true });
  await page.key("keydown", "F11", { trusted: false });
  assert.deepEqual(page.take(), []);

  const on = await openPage({ fullscreen: true });
  Object.defineProperty(on.document, "fullscreenElement", { value: on.document.body, configurable: true });
  on.document.exitFullscreen = () => (on.calls.push("exitFullscreen"), Promise.resolve());
  on.document.body.focus();
  await on.key("keydown", "F11");
  await settle();
  assert.deepEqual(on.take(), ["isFullscreen", "exitFullscreen"]);

  const bare = await openPage({ bridge: false });
  assert.equal((await bare.key("keydown", "F11")).defaultPrevented, false);
});

test("editing keys in fields", async () => {
  const page = await openPage({
    body: "<input id='text'><input id='box' type='checkbox'><textarea id='area' readonly></textarea>" +
      "<div id='rich' contenteditable='true'>rich text</div><p id='plain'>plain</p>",
  });
  const on = async (id, key) => {
    page.document.getElementById(id).focus();
    const event = await page.key("keydown", key, { ctrlKey: true });
    return [page.take(), event.defaultPrevented];
  };
  assert.deepEqual(await on("text", "c"), [["exec copy"], true]);
  assert.deepEqual(await on("box", "c"), [["exec copy"], true]);  // any input counts as editable
  assert.deepEqual(await on("text", "x"), [["exec cut"], true]);
  assert.deepEqual(await on("text", "a"), [[], true]);
  assert.deepEqual(await on("rich", "a"), [[], true]);
  assert.equal(String(page.window.getSelection()), "rich text");
  page.document.activeElement.blur();
  page.window.getSelection().removeAllRanges();
  assert.deepEqual((await page.key("keydown", "c", { ctrlKey: true })).defaultPrevented, false);
  assert.deepEqual((await page.key("keydown", "x", { ctrlKey: true })).defaultPrevented, false);
  assert.deepEqual((await page.key("keydown", "a", { ctrlKey: true })).defaultPrevented, false);
  assert.deepEqual((await page.key("keydown", "c", { ctrlKey: true, shiftKey: true })).defaultPrevented, false);
  assert.deepEqual(page.take(), []);
});

test("Ctrl+V: the web view's paste first; the key-up pastes the text only when none came", async () => {
  const page = await openPage();
  const field = page.document.getElementById("field");
  field.focus();
  // A native paste arrived between key-down and key-up: nothing more.
  await page.key("keydown", "v", { ctrlKey: true });
  field.dispatchEvent(new page.window.Event("paste", { bubbles: true, cancelable: true }));
  await page.key("keyup", "v", { ctrlKey: true });
  assert.deepEqual(page.take(), []);
  // None came: the clipboard's text once.
  await page.press("v", { ctrlKey: true });
  await settle();
  assert.deepEqual(page.take(), ["clipboard read", "exec insertText plain text"]);
  // Held past five seconds, or the focus moved meanwhile: nothing.
  await page.key("keydown", "v", { ctrlKey: true });
  await page.clock.advanceBy(5001);
  await page.key("keyup", "v");
  await page.key("keydown", "v", { ctrlKey: true });
  field.blur();
  await page.key("keyup", "v");
  assert.deepEqual(page.take(), []);
  // An auto-repeat after a native paste does not arm it again.
  field.focus();
  await page.key("keydown", "v", { ctrlKey: true });
  field.dispatchEvent(new page.window.Event("paste", { bubbles: true, cancelable: true }));
  await page.key("keydown", "v", { ctrlKey: true, repeat: true });
  await page.key("keyup", "v");
  assert.deepEqual(page.take(), []);
  // Where the editing command fails, the text goes in through setRangeText.
  page.insertTextWorks = false;
  field.value = "ab";
  field.setSelectionRange(1, 1);
  await page.press("v", { ctrlKey: true });
  await settle();
  assert.equal(field.value, "aplain textb");
});

test("paste as plain text inserts only the plain form, and only for the next 100 ms", async () => {
  const page = await openPage();
  const field = page.document.getElementById("field");
  field.focus();
  page.window.triggerPasteAsPlainText();
  assert.deepEqual(page.take(), ["exec paste", "exec insertText plain text"]);
  await page.clock.advanceBy(100);
  let untouched = false;
  field.addEventListener("paste", () => { untouched = true; });
  page.document.execCommand("paste");
  assert.equal(untouched, true);
  assert.deepEqual(page.take(), ["exec paste"]);
});

test("the Enter that confirms an input method's candidate does not reach the page", async () => {
  const page = await openPage();
  const seen = [];
  page.document.body.addEventListener("keydown", (event) => seen.push(event.key));
  const field = page.document.getElementById("field");
  field.focus();
  await page.key("keydown", "Enter", { keyCode: 229 });
  await page.key("keydown", "Process");
  await page.key("keydown", "Enter");
  assert.deepEqual(seen, ["Enter"]);
});
