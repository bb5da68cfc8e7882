// The theme watcher: a page's explicit light or dark theme goes to the native side, 500 ms after
// DOMContentLoaded, 200 ms after a burst of changes on the root element or the body, and at once when the system
// scheme changes. A page without a theme sends nothing.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM } = require("jsdom");
const { installClock, settle } = require("./fake_clock");

const { runModules } = require("./page_modules");


// The system's colour scheme query, whose change the test raises.
function installMatchMedia(window) {
  const listeners = [];
  window.matchMedia = (query) => ({
    media: query, matches: false,
    addEventListener: (type, listener) => { if (type === "change") listeners.push(listener); },
  });
  return () => listeners.forEach((listener) => listener({ matches: true }));
}

// html and body: the attributes in the markup; bridge: "answers", "refuses", "throws" or "absent".
async function openPage({ html = "", body = "", bridge = "answers" } = {}) {
  const markup = `<!doctype html><html ${html}><head></head><body ${body}><main id="content"></main></body></html>`;
  const dom = new JSDOM(markup, { runScripts: "outside-only", url: "https://app.example.com/" });
  const { window } = dom;
  const clock = installClock(window);
  const systemChanges = installMatchMedia(window);
  const sent = [];
  if (bridge !== "absent") {
    window.__KELO__ = {
      invoke(command, args) {
        sent.push([command, { ...args }, clock.now]);
        if (bridge === "throws") throw new Error("bridge gone");
        return bridge === "refuses" ? Promise.reject("Command update_theme_mode not allowed") : Promise.resolve(null);
      },
    };
  }
  runModules(dom, "theme_watcher");
  await new Promise((resolve) => window.document.addEventListener("DOMContentLoaded", resolve));
  return { window, document: window.document, clock, sent, systemChanges };
}

test("the page's declared theme is sent 500 ms after DOMContentLoaded, dark winning over light", async () => {
  const cases = [
    // [html attributes, body attributes, mode sent or null]
    ['class="dark"', "", "dark"],
    ["", 'class="app light"', "light"],
    ['data-theme="light"', "", "light"],
    ["", 'data-theme="dark"', "dark"],
    ['style="color-scheme: dark"', "", "dark"],
    ['style="color-scheme: light"', "", "light"],
    ['class="light"', 'data-theme="dark"', "dark"],
    ['class="dark light"', "", "dark"],
    ['style="color-scheme: light" data-theme="dark"', "", "dark"],
    ["", "", null],
    ['class="dark-mode theme-light"', "", null],
    ['data-theme="Dark"', "", null],
    ['style="color-scheme: light dark"', "", null],
    ["", 'style="color-scheme: dark"', null],
  ];
  for (const [html, body, mode] of cases) {
    const label = `<html ${html}> <body ${body}>`;
    const { clock, sent } = await openPage({ html, body });
    await clock.advanceTo(499);
    assert.deepEqual(sent, [], label);
    await clock.advanceTo(5000);
    assert.deepEqual(sent, mode ? [["update_theme_mode", { mode }, 500]] : [], label);
  }
});

test("a burst of changes on the root element or the body is checked once, 200 ms after its last change", async () => {
  const { document, clock, sent } = await openPage();
  await clock.advanceTo(1000);
  assert.deepEqual(sent, [], "no theme yet");

  document.documentElement.classList.add("dark");
  await clock.advanceTo(1100);
  document.body.setAttribute("data-theme", "light");
  await clock.advanceTo(1299);
  assert.deepEqual(sent, []);
  await clock.advanceTo(1300);
  assert.deepEqual(sent, [["update_theme_mode", { mode: "dark" }, 1300]]);

  document.documentElement.classList.remove("dark");
  await clock.advanceTo(2000);
  assert.deepEqual(sent.slice(1), [["update_theme_mode", { mode: "light" }, 1500]]);

  document.documentElement.style.colorScheme = "dark";
  await clock.advanceTo(3000);
  assert.deepEqual(sent.slice(2), [["update_theme_mode", { mode: "dark" }, 2200]]);
});

test("changes elsewhere do not trigger a check: other attributes, and elements below the body", async () => {
  const { document, clock, sent } = await openPage({ html: 'class="dark"' });
  await clock.advanceTo(1000);
  assert.equal(sent.length, 1);
  const content = document.getElementById("content");
  content.className = "dark";
  content.setAttribute("data-theme", "light");
  document.body.setAttribute("lang", "en");
  document.documentElement.setAttribute("data-mode", "dark");
  document.body.appendChild(document.createElement("div"));
  await clock.advanceTo(5000);
  assert.equal(sent.length, 1);
});

test("a change of the system scheme checks at once", async () => {
  const { document, clock, sent, systemChanges } = await openPage({ body: 'data-theme="light"' });
  await clock.advanceTo(1000);
  document.body.removeAttribute("data-theme");
  systemChanges();
  assert.equal(sent.length, 1, "without a theme the page leaves the window to the system");
  document.body.setAttribute("data-theme", "light");
  systemChanges();
  assert.deepEqual(sent.slice(1), [["update_theme_mode", { mode: "light" }, 1000]]);
});

test("a refused, throwing or missing bridge leaves the page working", async () => {
  const unhandled = [];
  const onUnhandled = (reason) => unhandled.push(reason);
  process.on("unhandledRejection", onUnhandled);
  try {
    for (const bridge of ["refuses", "throws", "absent"]) {
      const { window, document, clock } = await openPage({ html: 'class="dark"', bridge });
      const errors = [];
      window.addEventListener("error", (event) => errors.push(event.error));
      await clock.advanceTo(1000);
      document.body.className = "light";
      await clock.advanceTo(2000);
      assert.deepEqual(errors, [], bridge);
    }
    await settle();
    assert.deepEqual(unhandled, []);
  } finally {
    process.off("unhandledRejection", onUnhandled);
  }
});
