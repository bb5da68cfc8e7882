// The context menu on images, videos and links: what it offers, in which language, where it opens, and that
// plain text keeps the web view's own menu.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM, VirtualConsole } = require("jsdom");

const { runModules } = require("./page_modules");

const settle = () => new Promise((resolve) => setImmediate(resolve));
const MENU_SIZE = { width: 140, height: 90 };

async function openPage({ body, language = "en-US", dark = false } = {}) {
  const dom = new JSDOM(`<!doctype html><html><body>${body}</body></html>`, {
    runScripts: "outside-only", url: "https://app.example.com/page", virtualConsole: new VirtualConsole(),
  });
  const { window } = dom;
  const page = { window, document: window.document, events: [] };
  Object.defineProperty(window.navigator, "language", { value: language });
  Object.defineProperty(window, "innerWidth", { value: 800 });
  Object.defineProperty(window, "innerHeight", { value: 600 });
  window.matchMedia = (query) => ({ matches: dark && query === "(prefers-color-scheme: dark)" });
  // jsdom lays nothing out: the menu measures MENU_SIZE where its style puts it.
  window.HTMLElement.prototype.getBoundingClientRect = function () {
    const left = parseFloat(this.style.left) || 0;
    const top = parseFloat(this.style.top) || 0;
    return { left, top, right: left + MENU_SIZE.width, bottom: top + MENU_SIZE.height, ...MENU_SIZE };
  };
  window.__KELO__ = {
    invoke: (command, args) => (page.events.push(`${command} ${args.params.url} ${args.params.filename}`), Promise.resolve(null)),
    opener: { open: (url) => (page.events.push(`open ${url}`), Promise.resolve(null)) },
  };
  Object.defineProperty(window.navigator, "clipboard", {
    value: { writeText: (text) => (page.events.push(`copy ${text}`), Promise.resolve()) },
  });
  window.HTMLAnchorElement.prototype.click = function () {
    page.events.push(`native ${this.href} ${this.download}`);
  };
  runModules(dom, "shared_functions", "download_links", "context_menu");
  await new Promise((resolve) => window.document.addEventListener("DOMContentLoaded", resolve));
  page.rightClick = (selector, x = 100, y = 100) => {
    const event = new window.MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: x, clientY: y });
    page.document.querySelector(selector).dispatchEvent(event);
    return event;
  };
  page.menu = () => page.document.getElementById("kelo-context-menu");
  page.items = () => [...page.menu().children].map((item) => item.textContent);
  page.choose = async (label) => {
    [...page.menu().children].find((item) => item.textContent === label).click();
    await settle();
  };
  return page;
}

test("what the menu offers, by what was clicked", async () => {
  const body = `
    <img id="img" src="/pics/cat.png">
    <a href="/photo"><img id="linked" src="/pics/dog.jpg"></a>
    <video id="video" src="https://cdn.example.net/v.mp4"></video>
    <div id="bg" style="background-image: url('/bg/wall.webp')"><span id="inside">x</span></div>
    <a id="pdf" href="/files/r.pdf">report</a>
    <a id="page" href="https://other.example/">elsewhere</a>
    <p id="text">plain</p>`;
  const cases = [
    ["#img", ["Download Image", "Copy Address", "Open in Browser"]],
    ["#linked", ["Download Image", "Copy Address", "Open in Browser"]],  // the image, not the link
    ["#video", ["Download Video", "Copy Address", "Open in Browser"]],
    ["#bg", ["Download Image", "Copy Address", "Open in Browser"]],
    ["#inside", ["Download Image", "Copy Address", "Open in Browser"]],
    ["#pdf", ["Download File", "Copy Address", "Open in Browser"]],
    ["#page", ["Copy Address", "Open in Browser"]],
  ];
  for (const [selector, items] of cases) {
    const page = await openPage({ body });
    const event = page.rightClick(selector);
    assert.equal(event.defaultPrevented, true, selector);
    assert.deepEqual(page.items(), items, selector);
  }
  const page = await openPage({ body });
  assert.equal(page.rightClick("#text").defaultPrevented, false);
  assert.equal(page.menu(), null);
});

test("Chinese texts follow the page's language", async () => {
  const page = await openPage({ body: '<img id="img" src="/a.png"><a id="pdf" href="/r.pdf">r</a>', language: "zh-CN" });
  page.rightClick("#img");
  assert.deepEqual(page.items(), ["下载图片", "复制地址", "浏览器打开"]);
  page.rightClick("#pdf");
  assert.deepEqual(page.items(), ["下载文件", "复制地址", "浏览器打开"]);
});

test("the items' actions, and the menu hides after one", async () => {
  const page = await openPage({ body: '<img id="img" src="/pics/cat.png"><img id="blob" src="blob:https://app.example.com/7">' +
    '<a id="pdf" href="/files/r.pdf">r</a>' });
  page.rightClick("#img");
  await page.choose("Download Image");
  assert.equal(page.menu().style.display, "none");
  page.rightClick("#img");
  await page.choose("Copy Address");
  page.rightClick("#img");
  await page.choose("Open in Browser");
  page.rightClick("#pdf");
  await page.choose("Download File");
  page.rightClick("#blob");
  await page.choose("Download Image");
  assert.deepEqual(page.events.map((event) => event.replace(/image-[\dT-]+Z/, "image-<time>")), [
    "download_file https://app.example.com/pics/cat.png cat.png",
    "copy https://app.example.com/pics/cat.png",
    "open https://app.example.com/pics/cat.png",
    "download_file https://app.example.com/files/r.pdf r.pdf",
    "native blob:https://app.example.com/7 image-<time>.png",
  ]);
});

test("placement near the viewport's edges, a fresh menu each time, hidden by a click or Escape", async () => {
  const page = await openPage({ body: '<img id="img" src="/a.png">' });
  const at = (x, y) => {
    page.rightClick("#img", x, y);
    return [page.menu().style.left, page.menu().style.top];
  };
  assert.deepEqual(at(100, 100), ["100px", "100px"]);
  assert.deepEqual(at(790, 100), ["650px", "100px"]);
  assert.deepEqual(at(100, 590), ["100px", "500px"]);
  assert.deepEqual(at(790, 590), ["650px", "500px"]);
  assert.equal(page.document.querySelectorAll("#kelo-context-menu").length, 1);
  page.document.body.dispatchEvent(new page.window.MouseEvent("click", { bubbles: true }));
  assert.equal(page.menu().style.display, "none");
  at(100, 100);
  page.document.dispatchEvent(new page.window.KeyboardEvent("keydown", { key: "Escape" }));
  assert.equal(page.menu().style.display, "none");
});

test("light and dark follow the colour scheme at the moment the menu opens", async () => {
  const light = await openPage({ body: '<img id="img" src="/a.png">' });
  light.rightClick("#img");
  assert.equal(light.menu().style.background, "rgb(255, 255, 255)");
  const dark = await openPage({ body: '<img id="img" src="/a.png">', dark: true });
  dark.rightClick("#img");
  assert.equal(dark.menu().style.background, "rgb(45, 45, 45)");
  const item = dark.menu().firstChild;
  item.dispatchEvent(new dark.window.MouseEvent("mouseenter"));
  assert.equal(item.style.backgroundColor, "rgb(64, 64, 64)");
  item.dispatchEvent(new dark.window.MouseEvent("mouseleave"));
  assert.equal(item.style.backgroundColor, "transparent");
});
