// The title-bar colour: sampled along the page's top edge (a majority of three points, else the middle one), with
// the page's theme-color as fallback, sent only when it changes, on attribute changes, events and every 1500 ms.
// jsdom has neither layout nor canvas: the topmost element at a point is the test's to say, and the 1 by 1 canvas
// is a stand-in that keeps a real one's rules (invalid fill styles ignored, source-over painting, bytes read back).
// The engine's own colour resolution is covered end to end.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM, VirtualConsole } = require("jsdom");
const { installClock, settle } = require("./fake_clock");

const { runModules } = require("./page_modules");

const NAMED = { white: [255, 255, 255], black: [0, 0, 0], red: [255, 0, 0], green: [0, 128, 0], blue: [0, 0, 255] };

function parseColour(value) {
  const text = String(value).trim().toLowerCase();
  if (text === "transparent") return [0, 0, 0, 0];
  if (NAMED[text]) return [...NAMED[text], 1];
  let match = /^rgba?\((\d+),\s*(\d+),\s*(\d+)(?:,\s*([\d.]+))?\)$/.exec(text);
  if (match) return [+match[1], +match[2], +match[3], match[4] === undefined ? 1 : +match[4]];
  match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/.exec(text);
  if (match) return [...match.slice(1).map((hex) => parseInt(hex, 16)), 1];
  return null;
}

// A canvas context as far as one pixel goes.
function installCanvas(window) {
  const contexts = [];
  window.HTMLCanvasElement.prototype.getContext = function (type, options) {
    let fill = [0, 0, 0, 1];
    let pixel = [0, 0, 0, 0];
    const context = {
      type, options, canvas: this,
      set fillStyle(value) {
        const colour = parseColour(value);
        if (colour) fill = colour;
      },
      clearRect() { pixel = [0, 0, 0, 0]; },
      fillRect() {
        const [r, g, b, a] = fill;
        const below = pixel[3] / 255;
        const alpha = a + below * (1 - a);
        const mix = (top, bottom) => (alpha ? Math.round((top * a + bottom * below * (1 - a)) / alpha) : 0);
        pixel = [mix(r, pixel[0]), mix(g, pixel[1]), mix(b, pixel[2]), Math.round(alpha * 255)];
      },
      getImageData: () => ({ data: Uint8ClampedArray.from(pixel) }),
    };
    contexts.push(context);
    return context;
  };
  return contexts;
}

const PAGE = (head) => `<!doctype html><html><head>${head}</head><body>
<div id="top"><aside id="left"></aside><header id="middle"><span id="logo"></span></header><nav id="right"></nav></div>
</body></html>`;

// colours: background colour by element id; hits: the topmost element under the three sample points;
// bridge: "answers", "refuses", "throws" or "absent"; matching: the media queries that match; parsed: run the
// module after DOMContentLoaded rather than at document start.
async function openPage({ colours = {}, hits = ["left", "middle", "right"], head = "", bridge = "answers",
  matching = [], width = 1024, parsed = false } = {}) {
  const warnings = [];
  const virtualConsole = new VirtualConsole();
  virtualConsole.on("warn", (...args) => warnings.push(args));
  const dom = new JSDOM(PAGE(head), { runScripts: "outside-only", url: "https://app.example.com/", virtualConsole });
  const { window } = dom;
  const { document } = window;
  const clock = installClock(window);
  const contexts = installCanvas(window);
  Object.defineProperty(window, "innerWidth", { value: width, configurable: true });
  const systemListeners = [];
  window.matchMedia = (query) => ({
    media: query, matches: matching.includes(query),
    addEventListener: (type, listener) => systemListeners.push(listener),
  });
  const points = [];
  document.elementFromPoint = (x, y) => {
    points.push([x, y]);
    const index = x < width * 0.4 ? 0 : x < width * 0.6 ? 1 : 2;
    return document.getElementById(hits[index]);
  };
  const paint = (values) => {
    for (const [id, colour] of Object.entries(values)) document.getElementById(id).style.backgroundColor = colour;
  };
  paint(colours);
  const sent = [];
  const page = {
    window, document, clock, contexts, points, sent, warnings, paint,
    provideBridge() {
      window.__KELO__ = {
        invoke(command, args) {
          sent.push([command, JSON.stringify(args), clock.now]);
          if (bridge === "throws") throw new Error("bridge gone");
          if (bridge === "refuses") return Promise.reject("Command set_title_bar_color not allowed by ACL");
          return Promise.resolve(null);
        },
      };
    },
    systemChange: () => systemListeners.forEach((listener) => listener({ matches: true })),
    colours: () => sent.map(([, args]) => args),
  };
  if (bridge !== "absent") page.provideBridge();
  const loaded = new Promise((resolve) => document.addEventListener("DOMContentLoaded", resolve));
  const complete = new Promise((resolve) => window.addEventListener("load", resolve));
  if (parsed) await loaded;
  page.readyBefore = document.readyState;
  page.sentBeforeLoaded = sent.length;
  runModules(dom, "title_bar_color");
  page.sentAtRun = sent.length;
  await loaded;
  await complete; // its update is due at 150 ms
  return page;
}

const rgb = (red, green, blue) => JSON.stringify({ red, green, blue });
const WHITE = rgb(255, 255, 255);
const DARK = "rgb(20, 20, 20)";

test("the colour seen at two of the three points wins, else the middle one, which may be none", async () => {
  const cases = [
    // [left, middle, right, colour sent or null]
    ["white", "white", DARK, WHITE],
    [DARK, "white", "white", WHITE],
    ["white", DARK, "white", WHITE],
    ["red", "green", "blue", rgb(0, 128, 0)],
    ["red", "transparent", "blue", null],
    ["transparent", "transparent", "white", null],
    ["rgba(0, 0, 255, 0.6)", "white", "blue", rgb(0, 0, 255)],
    ["rgba(0, 0, 255, 0.4)", "white", "blue", WHITE],
    ["white", "red", "rgba(255, 255, 255, 0.9)", WHITE],
  ];
  for (const [left, middle, right, expected] of cases) {
    const label = `${left} | ${middle} | ${right}`;
    const page = await openPage({ colours: { left, middle, right } });
    assert.deepEqual(page.colours(), expected ? [expected] : [], label);
    assert.equal(page.sent.every(([command]) => command === "set_title_bar_color"), true, label);
  }
});

test("the samples are taken on the top edge at a quarter, half and three quarters of the width", async () => {
  for (const [width, xs] of [[1024, [256, 512, 768]], [1001, [250, 500, 750]], [3, [0, 1, 2]]]) {
    const page = await openPage({ width, colours: { middle: "white" } });
    assert.deepEqual(page.points, xs.map((x) => [x, 0]), `width ${width}`);
  }
});

test("a point over an element without its own colour takes the nearest ancestor's", async () => {
  const cases = [
    // [hits, colours, colour sent]
    [["left", "logo", "right"], { left: "green", middle: "red", right: "blue" }, rgb(255, 0, 0)],
    [["logo", "logo", "right"], { logo: "rgba(0, 0, 0, 0.1)", middle: DARK, right: "white" }, rgb(20, 20, 20)],
    [["left", "middle", "right"], { top: "blue" }, rgb(0, 0, 255)],
  ];
  for (const [hits, colours, expected] of cases) {
    const page = await openPage({ hits, colours });
    assert.deepEqual(page.colours(), [expected], JSON.stringify([hits, colours]));
  }
});

test("without a colour on the top edge the page's theme-color is used, skipping tags for other media", async () => {
  const DARK_TAG = '<meta name="theme-color" media="(prefers-color-scheme: dark)" content="#000000">';
  const cases = [
    // [head, matching media, colours of the top edge, colour sent or null]
    ['<meta name="theme-color" content="#336699">', [], {}, rgb(51, 102, 153)],
    [DARK_TAG + '<meta name="theme-color" content="#ffffff">', [], {}, WHITE],
    [DARK_TAG + '<meta name="theme-color" content="#ffffff">', ["(prefers-color-scheme: dark)"], {}, rgb(0, 0, 0)],
    // The invalid value must not reuse the colour resolved just before it.
    ['<meta name="theme-color" content="not-a-colour"><meta name="theme-color" content="#336699">', [],
      { left: "red", right: "blue" }, rgb(51, 102, 153)],
    ['<meta name="theme-color" content="rgba(0, 0, 0, 0.2)">', [], {}, null],
    ['<meta name="theme-color" content="">', [], {}, null],
    ['<meta name="description" content="red">', [], {}, null],
    ['<meta name="theme-color" content="#336699">', [], { middle: "white" }, WHITE],
  ];
  for (const [head, matching, colours, expected] of cases) {
    const page = await openPage({ head, matching, colours });
    assert.deepEqual(page.colours(), expected ? [expected] : [], head);
  }
  const head = '<meta name="theme-color" content="#336699">';
  const empty = await openPage({ width: 0, colours: { middle: "white" }, head });
  assert.deepEqual(empty.points, [], "a viewport without width has no top edge");
  assert.deepEqual(empty.colours(), [rgb(51, 102, 153)]);
});

test("an update runs 150 ms after a request, and requests meanwhile are absorbed", async () => {
  const page = await openPage({ colours: { middle: "white" } });
  const { window, document, clock, points } = page;
  assert.equal(points.length, 3, "one update at start");
  const requests = [
    ["class on the root element", () => document.documentElement.classList.add("dark")],
    ["style on the body", () => { document.body.style.color = "red"; }],
    ["data-theme on the body", () => document.body.setAttribute("data-theme", "dark")],
    ["load", () => window.dispatchEvent(new window.Event("load"))],
    ["resize", () => window.dispatchEvent(new window.Event("resize"))],
    ["system scheme", () => page.systemChange()],
  ];
  let time = 0;
  for (const [name, request] of requests) {
    time += 300;
    await clock.advanceTo(time);
    const before = points.length;
    request();
    await clock.advanceTo(time + 149);
    assert.equal(points.length, before, `${name}: not before 150 ms`);
    await clock.advanceTo(time + 150);
    assert.equal(points.length, before + 3, `${name}: one update`);
  }

  // A burst: three requests, one update.
  await clock.advanceTo(2500);
  const before = points.length;
  document.body.className = "a";
  await clock.advanceTo(2550);
  window.dispatchEvent(new window.Event("resize"));
  document.documentElement.lang = "en"; // not watched
  document.getElementById("middle").className = "b"; // not watched either
  await clock.advanceTo(2651);
  assert.equal(points.length, before + 3);
  assert.equal(page.contexts.length, 1, "one canvas for the document");
  assert.equal(page.contexts[0].options.willReadFrequently, true);
});

test("a repaint the page makes without attribute changes reaches the bar through the 1500 ms check", async () => {
  const page = await openPage({ colours: { middle: "white" } });
  const { clock } = page;
  await clock.advanceTo(200);
  page.paint({ left: DARK, middle: DARK });
  await clock.advanceTo(1649);
  assert.deepEqual(page.colours(), [WHITE]);
  await clock.advanceTo(1650);
  assert.deepEqual(page.sent.slice(1), [["set_title_bar_color", rgb(20, 20, 20), 1650]]);
  page.paint({ left: "white", middle: "white" });
  await clock.advanceTo(3150);
  assert.deepEqual(page.colours(), [WHITE, rgb(20, 20, 20), WHITE]);
});

test("the colour last sent is not sent again, however often the page is checked", async () => {
  const page = await openPage({ colours: { middle: "white", right: "white" } });
  const { document, clock } = page;
  document.body.className = "x";
  await clock.advanceTo(5000);
  page.paint({ right: DARK }); // still white by majority
  await clock.advanceTo(8000);
  assert.deepEqual(page.colours(), [WHITE]);
  page.paint({ middle: DARK });
  await clock.advanceTo(10000);
  page.paint({ middle: "white" });
  await clock.advanceTo(12000);
  assert.deepEqual(page.colours(), [WHITE, rgb(20, 20, 20), WHITE]);
});

test("the sampler starts at DOMContentLoaded, or at once in a document already parsed", async () => {
  const early = await openPage({ colours: { middle: "white" } });
  assert.equal(early.readyBefore, "loading");
  assert.equal(early.sentAtRun, 0);
  assert.deepEqual(early.sent, [["set_title_bar_color", WHITE, 0]]);

  const late = await openPage({ colours: { middle: "white" }, parsed: true });
  assert.notEqual(late.readyBefore, "loading");
  assert.equal(late.sentAtRun, 1);
});

test("without the bridge nothing is sent, and the colour goes once the bridge is there", async () => {
  const page = await openPage({ colours: { middle: "white" }, bridge: "absent" });
  await page.clock.advanceTo(2000);
  assert.deepEqual(page.sent, []);
  page.provideBridge();
  await page.clock.advanceTo(3150);
  assert.deepEqual(page.sent, [["set_title_bar_color", WHITE, 3150]]);
});

test("a refused colour is warned about once per document and not asked for again", async () => {
  for (const bridge of ["refuses", "throws"]) {
    const page = await openPage({ colours: { middle: "white" }, bridge });
    const { clock } = page;
    await clock.advanceTo(5000);
    assert.deepEqual(page.colours(), [WHITE], bridge);
    page.paint({ middle: DARK });
    await clock.advanceTo(8000);
    assert.deepEqual(page.colours(), [WHITE, rgb(20, 20, 20)], bridge);
    assert.equal(page.warnings.length, 1, bridge);
    const [message, error] = page.warnings[0];
    assert.equal(message, "[Kelo] Failed to color the title bar:", bridge);
    assert.match(String(error), bridge === "refuses" ? /not allowed/ : /bridge gone/, bridge);
  }
});
