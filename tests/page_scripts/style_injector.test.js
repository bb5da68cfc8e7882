// window.__KELO_INJECT_STYLE__: style elements where the page allows them, adopted sheets where its policy
// blocks them, and CSS with import rules kept as elements.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM, VirtualConsole } = require("jsdom");

const { runModules } = require("./page_modules");

// blocked: the page's policy refuses inline style elements (their sheet stays null), and the document offers
// constructable sheets, which jsdom lacks, through a small stand-in.
function openPage({ blocked = false, adoptable = true, prepare } = {}) {
  const dom = new JSDOM("<!doctype html><html><head></head><body><p>text</p></body></html>", {
    runScripts: "outside-only", url: "https://strict.example/",
    virtualConsole: new VirtualConsole(), // jsdom's own CSS parser complains about some of the odd cases
  });
  const { window } = dom;
  if (blocked) Object.defineProperty(window.HTMLStyleElement.prototype, "sheet", { get: () => null });
  if (adoptable) {
    window.CSSStyleSheet = class {
      replaceSync(text) {
        this.text = text;
        window.replaced = (window.replaced || 0) + 1;
      }
    };
    let adopted = Object.freeze([]);
    Object.defineProperty(window.document, "adoptedStyleSheets", {
      get: () => adopted,
      set: (list) => { adopted = Object.freeze([...list]); },
      configurable: true,
    });
  } else {
    delete window.CSSStyleSheet;
  }
  if (prepare) prepare(window);
  runModules(dom, "style_injector");
  return window;
}

const styles = (window) => [...window.document.querySelectorAll("style")];

test("an accepted style element goes to the head and keeps its id", () => {
  const window = openPage();
  const result = window.__KELO_INJECT_STYLE__("p { color: red }", "kelo-test");
  assert.equal(result.tagName, "STYLE");
  assert.equal(result.id, "kelo-test");
  assert.equal(result.parentNode, window.document.head);
  assert.equal(result.textContent, "p { color: red }");
  assert.deepEqual(window.document.adoptedStyleSheets, []);
});

test("the element goes to the head, else the body, else the root element", () => {
  const window = openPage();
  const { document } = window;
  document.head.remove();
  assert.equal(window.__KELO_INJECT_STYLE__("p {}").parentNode, document.body);
  document.body.remove();
  assert.equal(window.__KELO_INJECT_STYLE__("p {}").parentNode, document.documentElement);
});

test("a second injection under one id returns the first and leaves its content", () => {
  for (const blocked of [false, true]) {
    const window = openPage({ blocked });
    const first = window.__KELO_INJECT_STYLE__("p { color: red }", "kelo-once");
    const second = window.__KELO_INJECT_STYLE__("p { color: blue }", "kelo-once");
    assert.equal(second, first, `blocked=${blocked}`);
    assert.equal(blocked ? first.text : first.textContent, "p { color: red }");
    assert.equal(styles(window).length, blocked ? 0 : 1);
    assert.equal(window.document.adoptedStyleSheets.length, blocked ? 1 : 0);
  }
});

test("injections without an id all apply", () => {
  const window = openPage();
  window.__KELO_INJECT_STYLE__("p { color: red }");
  window.__KELO_INJECT_STYLE__("p { color: red }");
  assert.equal(styles(window).length, 2);
});

test("an element the page already has under the id is returned as it is", () => {
  const window = openPage({ prepare: (w) => { w.document.body.innerHTML = '<div id="kelo-top-dom"></div>'; } });
  const result = window.__KELO_INJECT_STYLE__("p {}", "kelo-top-dom");
  assert.equal(result.tagName, "DIV");
  assert.equal(styles(window).length, 0);
});

test("under a blocking policy the rules move to an adopted sheet and no empty element stays", () => {
  const window = openPage({ blocked: true });
  const existing = new window.CSSStyleSheet();
  window.document.adoptedStyleSheets = [existing];
  const result = window.__KELO_INJECT_STYLE__(".kelo-find-panel { position: fixed }", "kelo-find-style");
  assert.ok(result instanceof window.CSSStyleSheet);
  assert.equal(result.text, ".kelo-find-panel { position: fixed }");
  assert.deepEqual([...window.document.adoptedStyleSheets], [existing, result]);
  assert.equal(styles(window).length, 0);
  assert.equal(window.document.getElementById("kelo-find-style"), null);
});

test("a sheet the page dropped from its adopted list is made again", () => {
  const window = openPage({ blocked: true });
  const first = window.__KELO_INJECT_STYLE__("p {}", "kelo-again");
  window.document.adoptedStyleSheets = [];
  const second = window.__KELO_INJECT_STYLE__("p { color: red }", "kelo-again");
  assert.notEqual(second, first);
  assert.deepEqual([...window.document.adoptedStyleSheets], [second]);
});

test("without a usable constructable sheet the blocked element is returned and stays", () => {
  const cases = {
    "no constructor": { adoptable: false },
    "no adopted list": { prepare: (w) => { delete w.document.adoptedStyleSheets; } },
    "replacing throws": { prepare: (w) => { w.CSSStyleSheet.prototype.replaceSync = () => { throw new Error("no"); }; } },
    "adopting is ignored": {
      prepare: (w) => Object.defineProperty(w.document, "adoptedStyleSheets", { get: () => [], set: () => {}, configurable: true }),
    },
  };
  for (const [name, options] of Object.entries(cases)) {
    const window = openPage({ blocked: true, ...options });
    const result = window.__KELO_INJECT_STYLE__("p { color: red }", "kelo-x");
    assert.equal(result.tagName, "STYLE", name);
    assert.equal(result.isConnected, true, name);
  }
});

test("CSS with an import rule stays a style element; a keyword in a comment or a string does not count", () => {
  const withImport = [
    "@import url(a.css);",
    "@IMPORT 'a.css';",
    "@Import url(a.css) screen;",
    "p { color: red } @import 'late.css';",
    "@\\69mport 'a.css';",
    "@\\49 MPORT 'a.css';",
    "@imp\\6F rt 'a.css';",
    "@\\000069mport 'a.css';",
    "@\\import 'a.css';",
    "/* note */ @import 'a.css';",
    "p::after { content: \"\\\"\" } @import 'a.css';",
    "/* a */ p { content: '*/' } @import 'a.css';",
  ];
  const withoutImport = [
    "p { color: red }",
    "/* @import 'a.css'; */ p { color: red }",
    "/* unterminated @import 'a.css';",
    "p::after { content: \"@import\" }",
    "p::after { content: '@import' }",
    "p::after { content: \"\\\" @import\" }",
    "\\@import 'a.css';",
    "@importx 'a.css';",
    "@import-me {}",
    "@imports {}",
    "@\\0 mport 'a.css';",
    "@media print { p { color: red } }",
  ];
  for (const [cases, keepsElement] of [[withImport, true], [withoutImport, false]]) {
    for (const css of cases) {
      const window = openPage({ blocked: true });
      const result = window.__KELO_INJECT_STYLE__(css, "kelo-imports");
      assert.equal(result.tagName === "STYLE", keepsElement, css);
      assert.equal(window.document.adoptedStyleSheets.length, keepsElement ? 0 : 1, css);
    }
  }
});

test("an injector already on the page is kept", () => {
  const own = () => "own";
  const window = openPage({ prepare: (w) => { w.__KELO_INJECT_STYLE__ = own; } });
  assert.equal(window.__KELO_INJECT_STYLE__, own);
});
