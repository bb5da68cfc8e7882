// The frame bridge: a subframe's links to the outside world are posted to the top page; everything else keeps
// the frame's native handling. In the top document it does nothing.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM, VirtualConsole } = require("jsdom");

const { moduleSource, runModules } = require("./page_modules");

const settle = () => new Promise((resolve) => setImmediate(resolve));

// A top page holding one subframe that runs the modules every frame gets. `frame.posted` holds what the frame
// sent to the top window, `frame.opened` what reached the frame's saved window.open.
async function openFrame({ config = { url: "https://app.example.com/" }, body = "" } = {}) {
  const dom = new JSDOM('<!doctype html><html><body><iframe id="f"></iframe></body></html>', {
    runScripts: "outside-only", url: "https://app.example.com/", virtualConsole: new VirtualConsole(),
  });
  await settle();
  const window = dom.window.document.getElementById("f").contentWindow;
  window.document.body.innerHTML = body;
  const frame = { window, document: window.document, posted: [], opened: [] };
  dom.window.postMessage = (message, origin) => frame.posted.push([message.type, message.url, origin]);
  window.keloConfig = config;
  window.open = (url, name) => {
    frame.opened.push(`${url} ${name}`);
    return { popup: true };
  };
  for (const name of ["popup_rules", "sign_in_rules", "frame_bridge"]) window.eval(moduleSource(name));
  frame.click = (selector) => {
    frame.posted.length = 0;
    const event = new window.MouseEvent("click", { bubbles: true, cancelable: true });
    frame.document.querySelector(selector).dispatchEvent(event);
    return { posted: [...frame.posted], prevented: event.defaultPrevented };
  };
  return frame;
}

const FORWARD = "kelo:frame-external-link";

test("anchors in a subframe: external ones are forwarded, the rest stay with the frame", async () => {
  // [what, config (the default names the site), anchor markup, forwarded address or null]
  const cases = [
    ["external https", undefined, '<a id="a" href="https://other.example/x">x</a>', "https://other.example/x"],
    ["relative to the frame's base", undefined, '<a id="a" href="//other.example/y">y</a>', "https://other.example/y"],
    ["internal", undefined, '<a id="a" href="https://app.example.com/in">in</a>', null],
    ["a sign-in address", undefined, '<a id="a" href="https://other.example/oauth/authorize">s</a>', null],
    ["a named target", undefined, '<a id="a" href="https://other.example/" target="viewer">v</a>', null],
    ["a download", undefined, '<a id="a" href="https://other.example/f.zip" download>d</a>', null],
    ["a fragment", undefined, '<a id="a" href="#x">f</a>', null],
    ["another protocol", undefined, '<a id="a" href="ftp://other.example/f">f</a>', null],
    ["force_internal_navigation", { url: "https://app.example.com/", force_internal_navigation: true },
      '<a id="a" href="https://other.example/x">x</a>', null],
    ["mailto, through the protocol-link rule", undefined, '<a id="a" href="mailto:a@b.example">m</a>', "mailto:a@b.example"],
  ];
  for (const [what, config, markup, forwarded] of cases) {
    const frame = await openFrame({ config, body: markup });
    const result = frame.click("#a");
    assert.deepEqual(result.posted, forwarded ? [[FORWARD, forwarded, "*"]] : [], what);
    assert.equal(result.prevented, Boolean(forwarded), what);
  }
});

test("window.open in a subframe", async () => {
  const frame = await openFrame();
  assert.equal(frame.window.open("https://other.example/p"), null);
  assert.deepEqual(frame.posted, [[FORWARD, "https://other.example/p", "*"]]);
  assert.deepEqual(frame.window.open("https://other.example/p", "viewer"), { popup: true });
  assert.deepEqual(frame.window.open("https://app.example.com/in", "_BLANK"), { popup: true });
  assert.deepEqual(frame.window.open("https://other.example/login", "_blank"), { popup: true });
  assert.deepEqual(frame.window.open(), { popup: true });
  assert.deepEqual(frame.opened, [
    "https://other.example/p viewer", "https://app.example.com/in _BLANK", "https://other.example/login _blank",
    "about:blank undefined",
  ]);
  assert.equal(frame.posted.length, 1);
});

test("in the top document the frame bridge does nothing", async () => {
  const dom = new JSDOM('<!doctype html><a id="a" href="https://other.example/">x</a>', {
    runScripts: "outside-only", url: "https://app.example.com/",
  });
  const open = dom.window.open;
  dom.window.keloConfig = { url: "https://app.example.com/" };
  runModules(dom, "popup_rules", "sign_in_rules", "frame_bridge");
  assert.equal(dom.window.open, open);
});
