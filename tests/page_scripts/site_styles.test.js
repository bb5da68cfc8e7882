// Site styles: the hidden root scrollbar everywhere, per-site tweaks only on their own sites and subdomains, and
// the top padding and drag strip only where the page draws under the title area.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM, VirtualConsole } = require("jsdom");

const { runModules } = require("./page_modules");

const LINUX = { platform: "Linux x86_64", userAgent: "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15" };
const MAC = { platform: "MacIntel", userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15" };
const WINDOWS = { platform: "Win32", userAgent: "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36" };

// The page after DOMContentLoaded, with the style injector (unless injector is false),
// the shared functions, the notification bridge, the drag strip and the site styles run at document start.
async function openPage({ host = "app.example.com", platform = LINUX, config = {}, injector = true, body = "" } = {}) {
  const dom = new JSDOM(`<!doctype html><html><head></head><body>${body}</body></html>`, {
    runScripts: "outside-only", url: `https://${host}/`,
    virtualConsole: new VirtualConsole(), // jsdom's CSS parser does not know every selector the tweaks use
  });
  const { window } = dom;
  for (const [name, value] of Object.entries(platform)) {
    Object.defineProperty(window.navigator, name, { value, configurable: true });
  }
  window.keloConfig = config;
  if (injector) runModules(dom, "style_injector");
  runModules(dom, "shared_functions", "notification_bridge", "drag_strip", "site_styles");
  await new Promise((resolve) => window.document.addEventListener("DOMContentLoaded", resolve));
  return window;
}

const text = (window, id) => {
  const element = window.document.getElementById(id);
  return element && element.textContent;
};

// A selector only each entry's text has, for telling which entries applied.
const MARKERS = {
  x: '[data-testid="placementTracking"]',
  youtube: "#masthead-ad",
  xiaohongshu: "div.side-bar > li.divider",
  wechat: ".download_entry",
  flomo: "#footer-wrapper",
  typing: "footer.justify-center.ease-in",
  sidebar: "a:nth-child(3)",
};

test("every site gets the hidden root scrollbar; tweaks go only to their own hosts and subdomains", async () => {
  const cases = [
    // [host, entries applied]
    ["app.example.com", []],
    ["x.com", ["x"]],
    ["twitter.com", ["x"]],
    ["mobile.twitter.com", ["x"]],
    ["notx.com", []],
    ["x.com.evil.example", []],
    ["www.youtube.com", ["youtube"]],
    ["music.youtube.com", ["youtube"]],
    ["myyoutube.com", []],
    ["www.xiaohongshu.com", ["xiaohongshu"]],
    ["wx.qq.com", ["wechat"]],
    ["wx2.qq.com", ["wechat"]],
    ["qq.com", []],
    ["v.flomoapp.com", ["flomo"]],
    ["flomoapp.com", []],
    ["qwerty.kaiyi.cool", ["typing"]],
    ["sidebar-site.test", ["sidebar"]],
    ["www.sidebar-site.example", ["sidebar"]],
  ];
  for (const [host, expected] of cases) {
    const window = await openPage({ host });
    const css = text(window, "kelo-content-style");
    // The root's scrollbar only: a body that is the page's scroll area keeps its own.
    assert.match(css, /^html \{ scrollbar-width: none !important; \} html::-webkit-scrollbar \{ display: none !important; \}(\n|$)/, host);
    assert.doesNotMatch(css, /body::-webkit-scrollbar/, host);
    const applied = Object.keys(MARKERS).filter((name) => css.includes(MARKERS[name]));
    assert.deepEqual(applied, expected, host);
    assert.equal(window.document.querySelectorAll("#kelo-content-style").length, 1, host);
    assert.equal(text(window, "kelo-top-padding-style"), null, `${host}: no immersive header`);
  }
});

test("the tweaks take effect on their pages and leave the same markup elsewhere alone", async () => {
  const body = '<div id="masthead-ad">ad</div><div class="lang">English</div><div id="react-root">' +
    '<div data-testid="sidebarColumn">trends</div><div data-testid="chat-drawer-root">chat</div></div>';
  const cases = [
    // [host, element, property, value]
    ["music.youtube.com", "#masthead-ad", "display", "none"],
    ["example.org", "#masthead-ad", "display", "block"],
    ["wx.qq.com", ".lang", "display", "none"],
    ["x.com", '[data-testid="sidebarColumn"]', "visibility", "hidden"],
    ["x.com", '[data-testid="sidebarColumn"]', "width", "0px"],
    ["x.com", '[data-testid="chat-drawer-root"]', "visibility", "hidden"],
    ["example.org", '[data-testid="sidebarColumn"]', "visibility", "visible"],
  ];
  for (const [host, selector, property, value] of cases) {
    const window = await openPage({ host, body });
    const element = window.document.querySelector(selector);
    assert.equal(window.getComputedStyle(element)[property], value, `${host} ${selector} ${property}`);
  }
});

test("immersive rules load only on macOS with a hidden title bar; other desktops get the drag strip alone", async () => {
  const cases = [
    // [platform, configuration, host, top style: null, "strip", or the site's immersive rule before the strip]
    [MAC, { hide_title_bar: true }, "chatgpt.com", "#app-shell-sidebar"],
    [MAC, { hide_title_bar: true }, "music.youtube.com", "ytmusic-nav-bar"],
    [MAC, { hide_title_bar: true }, "app.example.com", "strip"],
    [MAC, { hide_title_bar: false, hide_window_decorations: true }, "chatgpt.com", null],
    [LINUX, { hide_window_decorations: true }, "chatgpt.com", "strip"],
    [LINUX, { hide_window_decorations: true }, "www.notion.so", "strip"],
    [WINDOWS, { hide_window_decorations: true }, "gemini.google.com", "strip"],
    [LINUX, { hide_title_bar: true }, "chatgpt.com", null],
    [LINUX, {}, "app.example.com", null],
  ];
  const immersiveRules = ["#app-shell-sidebar", "ytmusic-nav-bar", ".notion-sidebar", ".side-nav-menu-button"];
  for (const [platform, config, host, expected] of cases) {
    const label = `${platform.platform} ${JSON.stringify(config)} ${host}`;
    const window = await openPage({ platform, config, host });
    const css = text(window, "kelo-top-padding-style");
    if (expected === null) {
      assert.equal(css, null, label);
      continue;
    }
    assert.match(css, /#kelo-top-dom \{[^}]*-webkit-app-region: drag;[^}]*\}\s*#kelo-top-dom:active \{[^}]*\}$/, label);
    for (const rule of immersiveRules) {
      assert.equal(css.includes(rule), rule === expected, `${label}: ${rule}`);
      assert.ok(!text(window, "kelo-content-style").includes(rule), `${label}: ${rule} in the content style`);
    }
    if (expected === "strip") assert.match(css, /^#kelo-top-dom \{/, label);
    else assert.ok(css.indexOf(expected) < css.indexOf("#kelo-top-dom"), label);
  }
});

test("the drag strip style makes a transparent, draggable 20px band above the page", async () => {
  const window = await openPage({ config: { hide_window_decorations: true }, body: '<div id="kelo-top-dom"></div>' });
  const strip = window.getComputedStyle(window.document.getElementById("kelo-top-dom"));
  const expected = {
    position: "fixed", top: "0px", width: "100%", height: "20px", cursor: "grab", zIndex: "99999",
    userSelect: "none", backgroundColor: "rgba(0, 0, 0, 0)",
  };
  for (const [property, value] of Object.entries(expected)) assert.equal(strip[property], value, property);
  assert.match(text(window, "kelo-top-padding-style"),
    /#kelo-top-dom:active \{\s*cursor: grabbing;\s*cursor: -webkit-grabbing;\s*\}/);
});

test("the styles go through the style injector when present, else as style elements in the head", async () => {
  const config = { hide_window_decorations: true };
  const withInjector = await openPage({ config, host: "x.com" });
  const withoutInjector = await openPage({ config, host: "x.com", injector: false });
  for (const [name, window] of [["injector", withInjector], ["plain", withoutInjector]]) {
    const ids = [...window.document.head.querySelectorAll("style")].map((style) => style.id);
    assert.deepEqual(ids, ["kelo-content-style", "kelo-top-padding-style"], name);
  }
  assert.equal(text(withInjector, "kelo-content-style"), text(withoutInjector, "kelo-content-style"));

  // The injector keeps what the page already holds under the id; a plain element would be a second one.
  const calls = [];
  const dom = new JSDOM("<!doctype html><html><head></head><body></body></html>", {
    runScripts: "outside-only", url: "https://x.com/", virtualConsole: new VirtualConsole(),
  });
  dom.window.__KELO_INJECT_STYLE__ = (css, id) => calls.push(id);
  dom.window.keloConfig = config;
  Object.defineProperty(dom.window.navigator, "platform", { value: LINUX.platform });
  runModules(dom, "shared_functions", "notification_bridge", "drag_strip", "site_styles");
  await new Promise((resolve) => dom.window.document.addEventListener("DOMContentLoaded", resolve));
  assert.deepEqual(calls, ["kelo-content-style", "kelo-top-padding-style"]);
  assert.equal(dom.window.document.querySelectorAll("style").length, 0);
});

test("every selector in the content tweaks is one the page's selector engine accepts", async () => {
  // A typo in one selector silently drops its whole rule in a browser.
  for (const host of ["x.com", "youtube.com", "xiaohongshu.com", "wx.qq.com", "v.flomoapp.com",
    "qwerty.kaiyi.cool", "sidebar-site.test"]) {
    const window = await openPage({ host });
    const rules = [];
    const collect = (list) => {
      for (const rule of list) {
        if (rule.cssRules) collect(rule.cssRules);
        else if (rule.selectorText) rules.push(rule.selectorText);
      }
    };
    collect(window.document.getElementById("kelo-content-style").sheet.cssRules);
    assert.ok(rules.length >= 2, host);
    for (const selector of rules) {
      const plain = selector.replace(/::?(before|after|-webkit-scrollbar)\b/g, "");
      assert.doesNotThrow(() => window.document.querySelectorAll(plain), `${host}: ${selector}`);
    }
  }
});
