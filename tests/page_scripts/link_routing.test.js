// Link routing in the top page: the anchor router, the window.open routing, the frame-link receiver and the
// sign-in navigation, as decision tables.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM, VirtualConsole } = require("jsdom");

const { runModules } = require("./page_modules");

const LINUX = "Linux x86_64";
const settle = () => new Promise((resolve) => setImmediate(resolve));

// The page after DOMContentLoaded with the routing modules run at document start (jsdom itself navigates
// nowhere). Everything the page is sent to (`page.actions`) is recorded: "navigate <url>", "open <url> <name>" for the saved window.open (which
// answers `popup`), "shell <url>" for the opener, "download <url> <name>" for download_file.
async function openPage({ config = {}, url = "https://app.example.com/home", body = "", platform = LINUX,
                          popup = "popup", bridgeRefuses = [], site = "example.com" } = {}) {
  const logs = [];
  const virtualConsole = new VirtualConsole();
  for (const level of ["log", "warn", "error"]) virtualConsole.on(level, (...args) => logs.push(args.join(" ")));
  const dom = new JSDOM(`<!doctype html><html><head></head><body>${body}</body></html>`, {
    runScripts: "outside-only", url, virtualConsole,
  });
  const { window } = dom;
  const page = { window, document: window.document, actions: [], logs };
  Object.defineProperty(window.navigator, "platform", { value: platform, configurable: true });
  window.keloConfig = config;
  Object.defineProperty(window, "keloSite", { value: site });  // as the app computes it for app.example.com
  const popupWindow = popup === "popup" ? { popup: true } : popup;
  window.open = (address, name) => {
    page.actions.push(`open ${address} ${name}`);
    return popupWindow;
  };
  window.__KELO__ = {
    invoke(command, args) {
      if (bridgeRefuses.includes(command)) return Promise.reject(`Command ${command} not allowed by ACL`);
      if (command === "download_file") page.actions.push(`download ${args.params.url} ${args.params.filename}`);
      return Promise.resolve(null);
    },
    opener: { open: (address) => { page.actions.push(`shell ${address}`); return Promise.resolve(null); } },
  };
  runModules(dom, "popup_rules", "sign_in_rules", "frame_bridge", "shared_functions", "notification_bridge",
             "frame_links", "download_links", "link_routing");
  const modules = window[Symbol.for("kelo.modules")];
  modules.navigate = (address) => page.actions.push(`navigate ${address}`);
  await new Promise((resolve) => window.document.addEventListener("DOMContentLoaded", resolve));
  // A click that nothing stopped: what the web view would do with it.
  page.click = async (selector) => {
    page.actions.length = 0;
    const anchor = page.document.querySelector(selector);
    const event = new window.MouseEvent("click", { bubbles: true, cancelable: true });
    anchor.dispatchEvent(event);
    await settle();
    return { actions: [...page.actions], prevented: event.defaultPrevented, target: anchor.target };
  };
  return page;
}

const link = (href, attributes = "") => `<a id="a" href="${href}" ${attributes}>link</a>`;

test("the anchor router, step by step", async () => {
  // [what, config, anchor markup, expected actions, whether the router stopped the click]
  const cases = [
    ["internal link in place", {}, link("/next"), [], false],
    ["sibling subdomain is internal", {}, link("https://mail.example.com/"), [], false],
    ["external link goes to the browser", {}, link("https://other.example/"), ["shell https://other.example/"], true],
    ["external under force_internal_navigation stays", { force_internal_navigation: true },
      link("https://other.example/"), [], false],
    ["internal_url_regex makes another site internal", { internal_url_regex: "other\\.example" },
      link("https://other.example/x"), [], false],
    ["internal_url_regex makes the own site external", { internal_url_regex: "^https://nothing/" },
      link("/next"), ["shell https://app.example.com/next"], true],
    ["javascript: links are the page's", {}, link("javascript:void(0)"), [], false],
    ["fragment links are the page's", {}, link("#part"), [], false],
    ["mailto is left to the protocol-link rule", {}, link("mailto:a@b.example"), ["shell mailto:a@b.example"], true],
    ["sign-in link navigates in place", {}, link("https://accounts.example.net/oauth2/authorize"),
      ["navigate https://accounts.example.net/oauth2/authorize"], true],
    ["sign-in link with new_window opens a sign-in popup", { new_window: true },
      link("https://login.microsoftonline.com/common"), ["open https://login.microsoftonline.com/common _blank"], true],
    ["_blank internal without new_window becomes _self", {}, link("/doc", 'target="_blank"'), [], false],
    ["_blank internal with new_window asks for a window", { new_window: true }, link("/doc", 'target="_blank"'), [], false],
    ["_blank external goes to the browser", {}, link("https://other.example/", 'target="_blank"'),
      ["shell https://other.example/"], true],
    ["_blank under force_internal_navigation navigates here", { force_internal_navigation: true },
      link("https://other.example/", 'target="_blank"'), ["navigate https://other.example/"], true],
    ["_new internal still goes to the browser", {}, link("/doc", 'target="_new"'),
      ["shell https://app.example.com/doc"], true],
    ["_new under force_internal_navigation navigates here", { force_internal_navigation: true },
      link("/doc", 'target="_new"'), ["navigate https://app.example.com/doc"], true],
    ["a PDF is downloaded by the engine", {}, link("/files/Report.PDF"),
      ["download https://app.example.com/files/Report.PDF Report.PDF"], true],
    ["a download attribute names the file", {}, link("/export?id=1", 'download="q3.csv"'),
      ["download https://app.example.com/export?id=1 q3.csv"], true],
    ["a blob: download is the web view's", {}, link("blob:https://app.example.com/1234", 'download="x.bin"'), [], false],
    ["a data: download is the web view's", {}, link("data:text/plain,hi", 'download="hi.txt"'), [], false],
    ["an external image opens in place as media", {}, link("https://cdn.other.example/p.png"), [], false],
    ["_top is the page's own layout", {}, link("https://other.example/", 'target="_top"'), [], false],
    ["a named frame target is the page's", {}, link("https://other.example/", 'target="viewer"'), [], false],
  ];
  for (const [what, config, markup, actions, stopped] of cases) {
    const page = await openPage({ config, body: markup });
    const result = await page.click("#a");
    assert.deepEqual(result.actions, actions, what);
    assert.equal(result.prevented, stopped, what);
  }
});

test("an internal _blank link without new_window navigates in place: its target reads _self afterwards", async () => {
  const page = await openPage({ body: link("/doc", 'target="_blank"') });
  assert.equal((await page.click("#a")).target, "_self");
  const windows = await openPage({ config: { new_window: true }, body: link("/doc", 'target="_blank"') });
  assert.equal((await windows.click("#a")).target, "_blank");
});

test("the router leaves the anchors it made for native downloads alone", async () => {
  const page = await openPage();
  const modules = page.window[Symbol.for("kelo.modules")];
  page.actions.length = 0;
  modules.triggerNativeDownload("https://app.example.com/a.pdf", "a.pdf");
  await settle();
  assert.deepEqual(page.actions, []);
});

test("window.open routing", async () => {
  // [what, config, arguments, expected actions, what it returns: "popup", "page" or null]
  const cases = [
    ["undefined opens a real blank popup", {}, [undefined], ["open about:blank undefined"], "popup"],
    ["about:blank with a query keeps its proxy", {}, ["about:blank?x=1", "w"], ["open about:blank?x=1 w"], "popup"],
    ["a fragment moves the page", {}, ["#top"], ["navigate https://app.example.com/home#top"], "page"],
    ["javascript: goes to the saved open", {}, ["javascript:void(0)"], ["open javascript:void(0) undefined"], "popup"],
    ["external goes to the browser", {}, ["https://other.example/x"], ["shell https://other.example/x"], null],
    ["external under force_internal_navigation opens natively", { force_internal_navigation: true },
      ["https://other.example/x", "_blank"], ["open https://other.example/x _blank"], "popup"],
    ["internal without new_window navigates here", {}, ["/next?q=1"], ["navigate https://app.example.com/next?q=1"],
      "page"],
    ["internal with new_window opens an app window", { new_window: true }, ["/next", "_blank"],
      ["open https://app.example.com/next _blank"], "popup"],
    ["a sign-in popup opens as a popup", {}, ["https://accounts.google.com/o", "x"],
      ["open https://accounts.google.com/o x"], "popup"],
    ["a sign-in window name counts whatever the address", {}, ["/settings", "oauth"],
      ["open https://app.example.com/settings oauth"], "popup"],
    ["Apple's sign-in popup opens when it can", {}, ["https://appleid.apple.com/auth", "AppleAuthentication"],
      ["open https://appleid.apple.com/auth AppleAuthentication"], "popup"],
  ];
  for (const [what, config, args, actions, answer] of cases) {
    const page = await openPage({ config });
    page.actions.length = 0;
    const result = page.window.open(...args);
    await settle();
    assert.deepEqual(page.actions, actions, what);
    const expected = answer === "popup" ? { popup: true } : answer === "page" ? page.window : null;
    assert.deepEqual(result, expected, what);
  }
});

test("sign-in navigation falls back to the page when the platform refuses the popup", async () => {
  const page = await openPage({ platform: "Win32", popup: null });
  page.actions.length = 0;
  const result = page.window.open("https://accounts.google.com/o", "signin");
  assert.deepEqual(page.actions, ["open https://accounts.google.com/o signin", "navigate https://accounts.google.com/o"]);
  assert.equal(result, page.window);
  const windows = await openPage({ platform: "Win32" });
  windows.actions.length = 0;
  assert.deepEqual(windows.window.open("https://accounts.google.com/o", "signin"), { popup: true });
});

test("frame links: only from descendant frames, external only, queued until routing and dropped on pagehide", async () => {
  const page = await openPage({ body: '<iframe id="f" srcdoc="<p>x</p>"></iframe>' });
  const { window } = page;
  const frame = window.document.getElementById("f").contentWindow;
  const post = async (source, url) => {
    page.actions.length = 0;
    window.dispatchEvent(new window.MessageEvent("message", { data: { type: "kelo:frame-external-link", url }, source }));
    await settle();
    return [...page.actions];
  };
  assert.deepEqual(await post(frame, "https://other.example/a"), ["shell https://other.example/a"]);
  assert.deepEqual(await post(frame, "https://app.example.com/in"), [], "an internal address never moves the page");
  assert.deepEqual(await post(frame, "https://accounts.google.com/x"), [], "nor starts a sign-in");
  assert.deepEqual(await post(frame, "javascript:alert(1)"), []);
  assert.deepEqual(await post(frame, "blob:https://other.example/1"), []);
  assert.deepEqual(await post(window, "https://other.example/a"), [], "the page posting to itself");
  const stranger = new JSDOM("<p>other</p>").window;
  assert.deepEqual(await post(stranger, "https://other.example/a"), [], "a window that is not a frame of this page");
  window.dispatchEvent(new window.MessageEvent("message", { data: { type: "kelo:frame-external-link", url: 5 }, source: frame }));
  await settle();
  assert.deepEqual(page.actions, []);
});

test("frame links sent before the routing is installed wait, are checked again, and are dropped on pagehide", async () => {
  // The receiver runs at document start; the routing once the page has parsed. The test acts in between.
  const start = () => {
    const dom = new JSDOM('<!doctype html><html><body><iframe id="f1"></iframe><iframe id="f2"></iframe></body></html>', {
      runScripts: "outside-only", url: "https://app.example.com/", virtualConsole: new VirtualConsole(),
    });
    const page = { window: dom.window, opened: [] };
    Object.defineProperty(dom.window.navigator, "platform", { value: LINUX });
    dom.window.__KELO__ = { invoke: () => Promise.resolve(null), opener: { open: (u) => page.opened.push(u) } };
    runModules(dom, "popup_rules", "sign_in_rules", "shared_functions", "frame_links");
    page.loaded = new Promise((resolve) => dom.window.document.addEventListener("DOMContentLoaded", resolve));
    page.route = () => runModules(dom, "download_links", "link_routing");
    page.send = (id, url) => dom.window.dispatchEvent(new dom.window.MessageEvent("message", {
      data: { type: "kelo:frame-external-link", url }, source: dom.window.document.getElementById(id).contentWindow,
    }));
    return page;
  };

  const page = start();
  page.send("f1", "https://other.example/one");
  page.send("f2", "https://other.example/two");
  page.window.document.getElementById("f2").remove();  // gone before the replay: no longer obeyed
  await page.loaded;
  await settle();
  assert.deepEqual(page.opened, []);
  page.route();
  await settle();
  assert.deepEqual(page.opened, ["https://other.example/one"]);

  const left = start();
  left.send("f1", "https://other.example/one");
  left.window.dispatchEvent(new left.window.Event("pagehide"));
  await left.loaded;
  left.route();
  await settle();
  assert.deepEqual(left.opened, []);
});

test("blob: and data: addresses never reach the system opener", async () => {
  const page = await openPage();
  const modules = page.window[Symbol.for("kelo.modules")];
  page.actions.length = 0;
  for (const address of ["blob:https://app.example.com/1", "data:text/html,<b>x</b>", " DATA:text/plain,x"]) {
    modules.handleExternalLink(address);
  }
  await settle();
  assert.deepEqual(page.actions, []);
  assert.equal(page.logs.filter((line) => line.startsWith("Cannot open special URL with shell:")).length, 3);
});

test("small predicates", async () => {
  const page = await openPage();
  const modules = page.window[Symbol.for("kelo.modules")];
  assert.equal(modules.normalizeAnchorHref("  /a  "), "/a");
  assert.equal(modules.normalizeAnchorHref(5), "");
  for (const [raw, bypass] of [[" JavaScript:x", true], ["#a", true], ["", false], ["/a#b", false], [null, false]]) {
    assert.equal(modules.shouldBypassKeloLinkHandling(raw), bypass, String(raw));
  }
  for (const [raw, can] of [["", false], [" About:Blank ", false], ["https://x/", true]]) {
    assert.equal(modules.canNavigateAuthUrl(raw), can, raw);
  }
  assert.equal(modules.isAppleAuthPopup("/x", "AppleAuthentication"), true);
  assert.equal(modules.isAppleAuthPopup("https://APPLEID.apple.com/a", ""), true);
  assert.equal(modules.isAppleAuthPopup("http://[", ""), false);
  assert.equal(modules.shouldNavigateAuthInCurrentWindow(), false);
});
