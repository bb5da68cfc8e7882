// The drag strip: a transparent band along the top of a page drawn under the title area, which moves the window
// on a press and toggles fullscreen on a double click.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM } = require("jsdom");

const { runModules } = require("./page_modules");

const LINUX = "Linux x86_64";
const MAC = "MacIntel";

// bridge: "answers", "refuses", "throws" or "absent"; own: the page's own #kelo-top-dom in its markup.
async function openPage({ platform = LINUX, config = { hide_window_decorations: true }, own = false,
  bridge = "answers" } = {}) {
  const body = own ? '<header id="kelo-top-dom" class="own"></header><p>page</p>' : "<p>page</p>";
  const dom = new JSDOM(`<!doctype html><html><head></head><body>${body}</body></html>`, {
    runScripts: "outside-only", url: "https://app.example.com/",
  });
  const { window } = dom;
  Object.defineProperty(window.navigator, "platform", { value: platform, configurable: true });
  window.keloConfig = config;
  const calls = [];
  const answer = () => {
    if (bridge === "refuses") return Promise.reject("Command window:start_dragging not allowed by ACL");
    if (bridge === "throws") throw new Error("bridge gone");
    return Promise.resolve(null);
  };
  const appWindow = {
    startDragging() { calls.push("drag"); return answer(); },
    isFullscreen() { calls.push("query"); return Promise.resolve(false); },
    setFullscreen(flag) { calls.push(flag ? "enter" : "leave"); return Promise.resolve(null); },
  };
  if (bridge !== "absent") window.__KELO__ = { invoke: () => Promise.resolve(null), window: appWindow };
  runModules(dom, "shared_functions", "drag_strip");
  // Whatever the page scripts define for F11 by now, the strip has to go through it at the moment of the double click.
  const toggles = [];
  window.toggleNativeFullscreen = (current) => toggles.push(current);
  await new Promise((resolve) => window.document.addEventListener("DOMContentLoaded", resolve));
  return { window, document: window.document, calls, toggles, appWindow };
}

const strips = (document) => [...document.querySelectorAll("#kelo-top-dom")];
const settle = () => new Promise((resolve) => setImmediate(resolve));

function press(window, target, { buttons = 1, detail = 1 } = {}) {
  const event = new window.MouseEvent("mousedown", { bubbles: true, cancelable: true, buttons, detail });
  target.dispatchEvent(event);
  return event;
}

test("the strip is created on an immersive page only, and a page's own strip is used instead of a second", async () => {
  const cases = [
    // [platform, configuration, page has its own, strips afterwards, the page's own one]
    [LINUX, { hide_window_decorations: true }, false, 1, false],
    [MAC, { hide_title_bar: true }, false, 1, false],
    [LINUX, { hide_title_bar: true }, false, 0, false],
    [MAC, { hide_window_decorations: true }, false, 0, false],
    [LINUX, {}, false, 0, false],
    [LINUX, { hide_window_decorations: true }, true, 1, true],
    [LINUX, {}, true, 1, true],
  ];
  for (const [platform, config, own, count, isOwn] of cases) {
    const label = `${platform} ${JSON.stringify(config)} own=${own}`;
    const { window, document, calls } = await openPage({ platform, config, own });
    const found = strips(document);
    assert.equal(found.length, count, label);
    if (!count) continue;
    const [strip] = found;
    assert.equal(strip.classList.contains("own"), isOwn, label);
    if (!isOwn) {
      assert.equal(strip.tagName, "DIV", label);
      assert.equal(strip.parentNode, document.body, label);
      assert.equal(document.body.lastElementChild, strip, label);
    }
    // Either way the handlers are on it.
    press(window, strip);
    assert.deepEqual(calls, ["drag"], label);
  }
});

test("a press drags only with the primary button alone and not as the second press of a double click", async () => {
  const cases = [
    // [buttons, detail, drags]
    [1, 1, true],
    [1, 3, true],
    [1, 2, false],
    [2, 1, false],
    [3, 1, false],
    [0, 1, false],
  ];
  for (const [buttons, detail, drags] of cases) {
    const { window, document, calls } = await openPage();
    const event = press(window, strips(document)[0], { buttons, detail });
    assert.deepEqual(calls, drags ? ["drag"] : [], `buttons=${buttons} detail=${detail}`);
    // Text selection or the page's own drag must never start from the strip.
    assert.equal(event.defaultPrevented, true, `buttons=${buttons} detail=${detail}`);
  }
});

test("a touch drags, and a double click toggles fullscreen with the current window", async () => {
  const { window, document, calls, toggles, appWindow } = await openPage();
  const [strip] = strips(document);
  strip.dispatchEvent(new window.TouchEvent("touchstart", { bubbles: true }));
  assert.deepEqual(calls, ["drag"]);
  press(window, strip, { detail: 1 });
  press(window, strip, { detail: 2 });
  strip.dispatchEvent(new window.MouseEvent("dblclick", { bubbles: true, detail: 2 }));
  assert.deepEqual(calls, ["drag", "drag"]);
  assert.equal(toggles.length, 1);
  assert.equal(toggles[0], appWindow);
});

test("presses elsewhere on the page leave the window alone", async () => {
  const { window, document, calls, toggles } = await openPage();
  const paragraph = document.querySelector("p");
  press(window, paragraph);
  paragraph.dispatchEvent(new window.MouseEvent("dblclick", { bubbles: true, detail: 2 }));
  assert.deepEqual(calls, []);
  assert.deepEqual(toggles, []);
});

test("a refused, throwing or missing bridge, or no fullscreen toggle yet, leaves the strip harmless", async () => {
  const unhandled = [];
  const onUnhandled = (reason) => unhandled.push(reason);
  process.on("unhandledRejection", onUnhandled);
  try {
    for (const bridge of ["refuses", "throws", "absent"]) {
      const { window, document } = await openPage({ bridge });
      const errors = [];
      window.addEventListener("error", (event) => errors.push(event.error));
      const [strip] = strips(document);
      window.toggleNativeFullscreen = undefined;
      press(window, strip);
      strip.dispatchEvent(new window.TouchEvent("touchstart", { bubbles: true }));
      strip.dispatchEvent(new window.MouseEvent("dblclick", { bubbles: true, detail: 2 }));
      await settle();
      assert.deepEqual(errors, [], bridge);
    }
    await settle();
    assert.deepEqual(unhandled, []);
  } finally {
    process.off("unhandledRejection", onUnhandled);
  }
});
