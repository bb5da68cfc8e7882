// The fullscreen bridge: page fullscreen through the native window, with the element stretched over the
// viewport, moved out of its place while fullscreen and put back afterwards.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM } = require("jsdom");
const { installClock, settle } = require("./fake_clock");  // a clock under the test's control, for the 500 ms monitor

const { runModules } = require("./page_modules");

const PAGE = `<!doctype html><html><head></head><body>
<header id="top">top</header>
<main id="column"><div id="player"><video id="clip"></video></div><p id="after">after</p></main>
<footer id="end">end</footer>
</body></html>`;

// The native window behind the bridge: whether it is fullscreen, which calls it refuses, and what it was asked.
function nativeWindow() {
  const native = { fullscreen: false, refuse: new Set(), queryFails: false, holdQueries: false, held: [], calls: [] };
  native.api = {
    setFullscreen(flag) {
      native.calls.push(flag ? "enter" : "leave");
      if (native.refuse.has(flag)) return Promise.reject("Command window:set_fullscreen not allowed by ACL");
      native.fullscreen = flag;
      return Promise.resolve(null);
    },
    isFullscreen() {
      native.calls.push("query");
      if (native.holdQueries) return new Promise((resolve) => native.held.push(resolve));
      return native.queryFails ? Promise.reject("window gone") : Promise.resolve(native.fullscreen);
    },
  };
  return native;
}

// bridge and head: whether they exist when the module runs; injector: whether the style injector ran before it.
// pageScripts: what the page's own scripts do between document start and the end of parsing.
function openPage({ bridge = true, head = true, injector = true, prepare, pageScripts } = {}) {
  const dom = new JSDOM(PAGE, { runScripts: "outside-only", url: "https://video.example/watch" });
  const { window } = dom;
  const clock = installClock(window);
  const native = nativeWindow();
  if (bridge) window.__KELO__ = { invoke: () => Promise.resolve(null), window: native.api };
  if (!head) window.document.head.remove();
  if (prepare) prepare(window);
  // At document start, then once the page has parsed, as in the app.
  runModules(dom, ...(injector ? ["style_injector"] : []), "shared_functions", "fullscreen_keys");
  if (pageScripts) pageScripts(window);
  runModules(dom, "fullscreen_bridge");
  return { window, document: window.document, clock, native, $: (id) => window.document.getElementById(id) };
}

// Every fullscreen change event seen by a listener on the document and on each given element.
function watch(page, ...elements) {
  const seen = [];
  const record = (where) => (event) => seen.push({
    where, type: event.type, target: event.target.id || event.target.nodeName, event,
    fullscreen: page.document.fullscreenElement && page.document.fullscreenElement.id,
  });
  for (const type of ["fullscreenchange", "webkitfullscreenchange"]) {
    page.document.addEventListener(type, record("document"));
    for (const element of elements) element.addEventListener(type, record(element.id));
  }
  return seen;
}

const childIds = (element) => [...element.children].map((child) => child.id);

test("installed at once where the bridge is, head or not; without a bridge nothing is, and nothing waits", () => {
  for (const [what, options, styleParent] of [
    ["with a head", {}, "HEAD"],
    ["without a head", { head: false, injector: false }, "HTML"],
    ["without a bridge", { bridge: false }, null],
  ]) {
    const { window, document, clock } = openPage(options);
    assert.equal(clock.timers.length, 0, `${what}: no timer left behind`);
    const style = document.getElementById("kelo-fullscreen-style");
    if (styleParent === null) {
      assert.equal(document.fullscreenEnabled, undefined, what);
      assert.equal(window.Element.prototype.requestFullscreen, undefined, what);
      assert.equal(style, null, what);
      continue;
    }
    assert.equal(document.fullscreenEnabled, true, what);
    assert.equal(document.webkitFullscreenEnabled, true, what);
    assert.equal(document.fullscreenElement, null, what);
    assert.equal(typeof window.Element.prototype.requestFullscreen, "function", what);
    assert.equal(style.parentNode.nodeName, styleParent, what);
  }
});

test("the install flag: set by the first run, and set beforehand it disables the module", async () => {
  const first = openPage();
  assert.equal(first.window.__KELO_FULLSCREEN_POLYFILL__, true);

  const disabled = openPage({ prepare: (window) => { window.__KELO_FULLSCREEN_POLYFILL__ = true; } });
  await disabled.clock.advanceTo(1000);
  assert.equal(disabled.document.fullscreenEnabled, undefined);
  assert.equal(disabled.document.getElementById("kelo-fullscreen-style"), null);
});

test("the style sheet is added once, through the injector or as a plain element in the head", () => {
  const cases = [
    // [injector, the page already has an element with the id, ids injected, elements with the id]
    ["present", false, ["kelo-fullscreen-style"], 0],
    ["absent", false, [], 1],
    ["throws", false, ["kelo-fullscreen-style"], 1],
    ["present", true, [], 1],
  ];
  for (const [injector, pageOwned, injectedIds, elements] of cases) {
    const what = `${injector} ${pageOwned}`;
    const injected = [];
    const page = openPage({
      injector: false,
      prepare: (window) => {
        if (pageOwned) window.document.head.innerHTML = '<style id="kelo-fullscreen-style">/* page */</style>';
        if (injector === "absent") return;
        window.__KELO_INJECT_STYLE__ = (css, id) => {
          injected.push(id);
          if (injector === "throws") throw new Error("no sheet");
        };
      },
    });
    assert.deepEqual(injected, injectedIds, what);
    const styles = page.document.querySelectorAll("#kelo-fullscreen-style");
    assert.equal(styles.length, elements, what);
    for (const style of styles) assert.equal(style.parentNode, page.document.head, what);
    if (pageOwned) assert.equal(styles[0].textContent, "/* page */");
  }
});

test("document members are read-only configurable accessors, and every name pair enters and leaves", async () => {
  const names = [
    ["requestFullscreen", "exitFullscreen"],
    ["webkitRequestFullscreen", "webkitExitFullscreen"],
    ["webkitRequestFullScreen", "webkitCancelFullScreen"],
  ];
  const elementNames = ["fullscreenElement", "webkitFullscreenElement", "webkitCurrentFullScreenElement"];
  for (const [request, exit] of names) {
    const { document, native, $ } = openPage();
    for (const name of [...elementNames, "fullscreenEnabled", "webkitFullscreenEnabled"]) {
      const descriptor = Object.getOwnPropertyDescriptor(document, name);
      assert.equal(typeof descriptor.get, "function", name);
      assert.equal(descriptor.set, undefined, name);
      assert.equal(descriptor.configurable, true, name);
    }
    document.fullscreenElement = $("top");
    assert.equal(document.fullscreenElement, null);

    assert.equal(await $("player")[request]({ navigationUI: "hide" }), undefined, request);
    for (const name of elementNames) assert.equal(document[name], $("player"), `${request}: ${name}`);
    assert.equal(await document[exit](), undefined, exit);
    for (const name of elementNames) assert.equal(document[name], null, `${exit}: ${name}`);
    assert.deepEqual(native.calls, ["enter", "leave"], request);
  }
});

test("a player leaves its place for the end of the body and comes back to it", async () => {
  const cases = [
    // [what the page does while fullscreen, where the player is afterwards: [parent id, children of it]]
    ["nothing", () => {}, ["column", ["player", "after"]]],
    ["removes the next sibling", ($) => $("after").remove(), ["column", ["player"]]],
    ["adds an element at the end of the old parent", ($, d) => $("column").append(d.createElement("hr")),
      ["column", ["player", "after", ""]]],
    ["removes the old parent", ($) => $("column").remove(), ["body", ["top", "end", "player"]]],
    ["moves the sibling elsewhere", ($) => $("end").append($("after")), ["column", ["player"]]],
  ];
  for (const [what, pageChange, [parentId, children]] of cases) {
    const { document, $ } = openPage();
    const player = $("player");
    await player.requestFullscreen();
    assert.equal(player.parentNode, document.body, what);
    assert.equal(document.body.lastElementChild, player, what);
    assert.ok(player.classList.contains("kelo-fullscreen-element"), what);
    assert.ok(document.body.classList.contains("kelo-fullscreen-active"), what);
    pageChange($, document);
    await document.exitFullscreen();
    const parent = parentId === "body" ? document.body : $(parentId);
    assert.equal(player.parentNode, parent, what);
    assert.deepEqual(childIds(parent), children, what);
    assert.equal(player.className, "", what);
    assert.equal(document.body.className, "", what);
  }
});

test("a player the page removed while fullscreen is not put back", async () => {
  const { document, $ } = openPage();
  const player = $("player");
  await player.requestFullscreen();
  player.remove();
  await document.exitFullscreen();
  assert.equal(player.isConnected, false);
  assert.deepEqual(childIds($("column")), ["after"]);
});

test("the root element, the body and a child of the body are styled where they are", async () => {
  for (const pick of [(d) => d.documentElement, (d) => d.body, (d) => d.getElementById("top")]) {
    const { document } = openPage();
    const element = pick(document);
    const before = document.documentElement.outerHTML;
    await element.requestFullscreen();
    assert.equal(document.fullscreenElement, element);
    assert.ok(element.classList.contains("kelo-fullscreen-element"), element.nodeName);
    assert.ok(document.body.classList.contains("kelo-fullscreen-active"), element.nodeName);
    assert.deepEqual(childIds(document.body), ["top", "column", "end"], element.nodeName);
    await document.exitFullscreen();
    assert.equal(document.documentElement.outerHTML, before, element.nodeName);
  }
});

test("inline values of the sized and placed properties come back as they were at entry; others stay", async () => {
  const { document, $ } = openPage();
  const player = $("player");
  player.style.cssText = "position: relative; width: 480px; margin-top: 5px; background-color: red; " +
    "z-index: 3 !important; color: blue";
  await player.requestFullscreen();
  // What a player typically does once it sees the fullscreen change.
  const changes = {
    width: "1280px", height: "800px", "margin-top": "0px", "z-index": "9", "max-width": "none", "padding-left": "2px",
    "background-color": "black", "object-fit": "cover", top: "0px", left: "0px", color: "green", cursor: "none",
  };
  for (const [name, value] of Object.entries(changes)) player.style.setProperty(name, value);
  player.style.removeProperty("position");
  await document.exitFullscreen();
  const style = player.style;
  const expected = {
    position: "relative", width: "480px", height: "", "margin-top": "5px", "padding-left": "",
    "background-color": "red", "z-index": "3", "max-width": "", "object-fit": "", top: "", left: "",
    color: "green", cursor: "none",
  };
  for (const [name, value] of Object.entries(expected)) assert.equal(style.getPropertyValue(name), value, name);
  assert.equal(style.getPropertyPriority("z-index"), "important");
});

test("each change fires fullscreenchange then webkitfullscreenchange, on the document and then the element", async () => {
  const page = openPage();
  const { document, $ } = page;
  const player = $("player");
  const seen = watch(page, player);
  await player.requestFullscreen();
  const entry = seen.splice(0);
  await document.exitFullscreen();
  const exit = seen.splice(0);
  for (const [change, events, fullscreen] of [["entry", entry, "player"], ["exit", exit, null]]) {
    assert.deepEqual(events.map(({ where, type, target }) => [where, type, target]), [
      ["document", "fullscreenchange", "#document"],
      ["player", "fullscreenchange", "player"],
      ["document", "fullscreenchange", "player"],
      ["document", "webkitfullscreenchange", "#document"],
      ["player", "webkitfullscreenchange", "player"],
      ["document", "webkitfullscreenchange", "player"],
    ], change);
    assert.ok(events.every((seenEvent) => seenEvent.fullscreen === fullscreen), change);
    assert.ok(events.every(({ event }) => event.bubbles && event instanceof page.window.Event), change);
    // One event object per type and change, dispatched twice.
    assert.equal(events[0].event, events[2].event, change);
    assert.equal(events[3].event, events[5].event, change);
    assert.notEqual(events[0].event, events[3].event, change);
  }
});

test("what the page replaces before the bridge is installed does not reach it", async () => {
  const page = openPage({
    pageScripts: (window) => {
      window.Promise = function Promise() { throw new Error("the page's Promise"); };
      window.Element = function Element() {};
      window.EventTarget.prototype.dispatchEvent = () => true;
      window.setInterval = () => { throw new Error("the page's setInterval"); };
    },
  });
  const player = page.$("player");
  const seen = watch(page, player);
  const entered = player.requestFullscreen();
  assert.equal(entered.constructor.name, "Promise");
  await entered;
  assert.equal(page.document.fullscreenElement, player);
  assert.equal(seen.length, 6, "the change events went out");
});

test("leaving with nothing fullscreen resolves without asking the window or firing events", async () => {
  const page = openPage();
  const seen = watch(page);
  assert.equal(await page.document.exitFullscreen(), undefined);
  assert.deepEqual(page.native.calls, []);
  assert.deepEqual(seen, []);
});

test("a refused entry rejects and leaves the page untouched, with no event and no monitor", async () => {
  const page = openPage();
  const { document, native, clock, $ } = page;
  native.refuse.add(true);
  const seen = watch(page, $("player"));
  const before = document.documentElement.outerHTML;
  await assert.rejects($("player").requestFullscreen(), (error) => {
    assert.equal(error.name, "TypeError");
    assert.equal(error.message, "Command window:set_fullscreen not allowed by ACL");
    return true;
  });
  assert.equal(document.documentElement.outerHTML, before);
  assert.equal(document.fullscreenElement, null);
  assert.deepEqual(seen, []);
  await clock.advanceTo(2000);
  assert.deepEqual(native.calls, ["enter"]);
});

test("a refused exit restores the page, fires nothing and rejects; the monitor stops", async () => {
  const page = openPage();
  const { document, native, clock, $ } = page;
  const player = $("player");
  await player.requestFullscreen();
  native.refuse.add(false);
  const seen = watch(page, player);
  await assert.rejects(document.exitFullscreen(), /not allowed by ACL/);
  assert.equal(document.fullscreenElement, null);
  assert.equal(player.parentNode, $("column"));
  assert.equal(player.className, "");
  assert.equal(document.body.className, "");
  assert.deepEqual(seen, []);
  await clock.advanceTo(2000);
  assert.deepEqual(native.calls, ["enter", "leave"]);
});

test("the Escape that leaves fullscreen is not the page's; other keys, or Escape otherwise, reach it", async () => {
  const cases = [
    // [key, fullscreen when pressed, left fullscreen]
    ["Escape", true, true],
    ["Enter", true, false],
    ["Escape", false, false],
  ];
  for (const [key, fullscreen, leaves] of cases) {
    const { window, document, native, $ } = openPage();
    if (fullscreen) await $("player").requestFullscreen();
    // The page's own handlers, everywhere a slide deck would put them.
    const heard = [];
    for (const [name, target, capture] of [["window capture", window, true], ["document", document, false],
                                           ["target", $("player"), false]]) {
      for (const type of ["keydown", "keyup"]) target.addEventListener(type, () => heard.push(`${type} ${name}`), capture);
    }
    const press = (type) => $("player").dispatchEvent(new window.KeyboardEvent(type, { key, bubbles: true, cancelable: true }));
    assert.equal(press("keydown"), !leaves, `${key} ${fullscreen}: default prevented only when it left fullscreen`);
    await settle();
    press("keyup");
    assert.equal(document.fullscreenElement === null, leaves || !fullscreen, `${key} ${fullscreen}`);
    assert.deepEqual(native.calls, [...(fullscreen ? ["enter"] : []), ...(leaves ? ["leave"] : [])], key);
    assert.deepEqual(heard, leaves ? [] : ["keydown window capture", "keydown target", "keydown document",
                                           "keyup window capture", "keyup target", "keyup document"], `${key} ${fullscreen}`);
  }
  // The next Escape, with nothing fullscreen, is the page's again.
  const { window, $ } = openPage();
  await $("player").requestFullscreen();
  let pageEscapes = 0;
  window.addEventListener("keydown", () => pageEscapes++, true);
  for (let i = 0; i < 2; i++) {
    $("player").dispatchEvent(new window.KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    $("player").dispatchEvent(new window.KeyboardEvent("keyup", { key: "Escape", bubbles: true, cancelable: true }));
    await settle();
  }
  assert.equal(pageEscapes, 1);
});

test("the monitor ends page fullscreen once the window is no longer fullscreen, and then stops", async () => {
  const page = openPage();
  const { document, native, clock, $ } = page;
  const player = $("player");
  await player.requestFullscreen();
  const seen = watch(page, player);
  await clock.advanceTo(1000);
  assert.deepEqual(native.calls, ["enter", "query", "query"]);
  // Failed queries are no answer.
  native.queryFails = true;
  await clock.advanceTo(1500);
  assert.equal(document.fullscreenElement, player);
  native.queryFails = false;
  // The user leaves through the window manager.
  native.fullscreen = false;
  await clock.advanceTo(1999);
  assert.equal(document.fullscreenElement, player);
  await clock.advanceTo(2000);
  assert.equal(document.fullscreenElement, null);
  assert.equal(player.parentNode, $("column"));
  assert.equal(seen.length, 6);
  await clock.advanceTo(5000);
  assert.deepEqual(native.calls, ["enter", "query", "query", "query", "query", "leave"]);
});

test("a late answer from before a leave and a new entry does not end the new entry", async () => {
  const { document, native, clock, $ } = openPage();
  await $("player").requestFullscreen();
  native.holdQueries = true;
  await clock.advanceTo(500);
  await document.exitFullscreen();
  await $("top").requestFullscreen();
  native.held.forEach((answer) => answer(false));
  await settle();
  assert.equal(document.fullscreenElement, $("top"));
});

test("a second element takes over from the first with the window kept fullscreen; the same one again is a no-op", async () => {
  const page = openPage();
  const { document, native, clock, $ } = page;
  const [player, top] = [$("player"), $("top")];
  await player.requestFullscreen();
  const seen = watch(page, player, top);
  await player.requestFullscreen();
  assert.deepEqual(seen, []);
  await top.requestFullscreen();
  assert.equal(document.fullscreenElement, top);
  assert.equal(player.parentNode, $("column"));
  assert.equal(player.className, "");
  assert.ok(top.classList.contains("kelo-fullscreen-element"));
  assert.ok(document.body.classList.contains("kelo-fullscreen-active"));
  // The first element hears that it left, then the second that it entered.
  assert.deepEqual(seen.filter(({ where }) => where !== "document").map(({ where, fullscreen }) => [where, fullscreen]),
    [["player", null], ["player", null], ["top", "top"], ["top", "top"]]);
  await clock.advanceTo(500);
  assert.deepEqual(native.calls, ["enter", "enter", "enter", "query"]);
  await document.exitFullscreen();
  assert.equal(top.className, "");
  assert.equal(document.body.className, "");
});

test("an element outside the document is refused without asking the window", async () => {
  const { window, document, native } = openPage();
  await assert.rejects(document.createElement("div").requestFullscreen(), window.TypeError);
  await assert.rejects(window.Element.prototype.requestFullscreen.call({}), window.TypeError);
  assert.deepEqual(native.calls, []);
  assert.equal(document.fullscreenElement, null);
});
