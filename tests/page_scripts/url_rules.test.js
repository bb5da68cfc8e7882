// The URL rules shared by routing: popup normalisation, the internal matcher, protocol links, sign-in.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM, VirtualConsole } = require("jsdom");

const { runModules } = require("./page_modules");

// A document with the popup and sign-in rules run as classic scripts, as at document start; console output is kept.
function openPage({ url = "https://app.example.com/home", body = "", config } = {}) {
  const logs = [];
  const virtualConsole = new VirtualConsole();
  for (const level of ["log", "warn", "error"]) virtualConsole.on(level, (...args) => logs.push(args.join(" ")));
  const dom = new JSDOM(`<!doctype html><html><head></head><body>${body}</body></html>`, {
    runScripts: "outside-only", url, virtualConsole,
  });
  if (config !== undefined) dom.window.keloConfig = config;
  runModules(dom, "popup_rules", "sign_in_rules");
  return { window: dom.window, logs };
}

test("normalizePopupUrl turns only undefined and blank strings into about:blank", () => {
  const { window } = openPage();
  const urlObject = new window.URL("https://a.example/");
  const cases = [
    [undefined, "about:blank"],
    ["", "about:blank"],
    ["  \t\n ", "about:blank"],
    [null, null],
    [urlObject, urlObject],
    ["  /path?q=1  ", "  /path?q=1  "],
    ["https://a.example/", "https://a.example/"],
  ];
  for (const [input, expected] of cases) assert.equal(window.normalizePopupUrl(input), expected, String(input));
});

test("without a pattern, the configured site's hosts are internal to each other, other hosts only to themselves", () => {
  // The site as the app reads it from the Public Suffix List: a private suffix's user, a two-part public
  // suffix, an IP address.
  const cases = [
    ["example.com", "https://app.example.com/x", "https://www.example.com/", true],
    ["example.com", "http://example.com:8080/", "https://EXAMPLE.com/", true],
    ["example.com", "https://cdn.other.com/", "https://www.example.com/", false],
    ["example.com", "https://evil-example.com/", "https://example.com/", false],
    ["example.com", "https://a.other.com/", "https://b.other.com/", false],  // a site not the app's: hosts whole
    ["example.com", "https://b.other.com/", "https://b.other.com/x", true],
    ["myapp.vercel.app", "https://evil.vercel.app/", "https://myapp.vercel.app/", false],
    ["myapp.vercel.app", "https://preview.myapp.vercel.app/", "https://myapp.vercel.app/", true],
    ["example.co.nz", "https://shop.example.co.nz/", "https://www.example.co.nz/", true],
    ["example.co.nz", "https://other.co.nz/", "https://www.example.co.nz/", false],
    ["10.0.1.5", "http://10.0.1.5:81/", "http://10.0.1.5/", true],
    ["10.0.1.5", "http://192.168.1.5/", "http://10.0.1.5/", false],
    ["", "https://app.example.com/", "https://www.example.com/", false],  // no site known: hosts whole
    ["example.com", "mailto:someone@example.com", "https://example.com/", false],
    ["example.com", "tel:+15550100", "https://example.com/", false],
    ["example.com", "/relative/path", "https://example.com/", false],
    ["example.com", "https://example.com/", "not a url", false],
    ["example.com", "http://[broken/", "https://example.com/", false],
  ];
  for (const [site, url, base, expected] of cases) {
    const { window } = openPage();
    Object.defineProperty(window, "keloSite", { value: site });
    assert.equal(window.createInternalUrlMatcher(undefined)(url, base), expected, `${url} vs ${base} on ${site}`);
  }
  const { window } = openPage();
  Object.defineProperty(window, "keloSite", { value: "example.com" });
  for (const pattern of ["", null, 42]) {
    assert.equal(window.createInternalUrlMatcher(pattern)("https://a.example.com/", "https://b.example.com/"), true);
  }
});

test("with a pattern, only the pattern decides, anywhere in the address", () => {
  const { window, logs } = openPage();
  const isInternal = window.createInternalUrlMatcher("example\\.com/app");
  assert.equal(isInternal("https://mirror.other.org/?from=example.com/app", "https://example.com/"), true);
  assert.equal(isInternal("https://example.com/blog", "https://example.com/"), false);
  assert.equal(isInternal("https://example.com/app/1", undefined), true);
  // Without flags: case matters.
  assert.equal(isInternal("https://EXAMPLE.com/app", "https://example.com/"), false);
  assert.equal(window.createInternalUrlMatcher("^mailto:")("mailto:a@b.c", "https://x.com/"), true);
  assert.deepEqual(logs, []);
});

test("an invalid pattern is logged each time a matcher is built, and the domain rule applies", () => {
  const { window, logs } = openPage();
  Object.defineProperty(window, "keloSite", { value: "example.com" });
  const isInternal = window.createInternalUrlMatcher("([");
  window.createInternalUrlMatcher("([");
  assert.equal(logs.length, 2);
  assert.match(logs[0], /^\[Kelo\] Invalid internal_url_regex pattern: SyntaxError/);
  assert.equal(isInternal("https://a.example.com/", "https://b.example.com/"), true);
  assert.equal(isInternal("https://([/", "https://b.example.com/"), false);
});

test("protocol links open outside unless the page, the target or the configuration keeps them", () => {
  const cases = [
    // [anchor html, configuration, opened address or null]
    ['<a href="mailto:someone@example.com">m</a>', undefined, "mailto:someone@example.com"],
    ['<a href="tel:+1-555-0100">t</a>', {}, "tel:+1-555-0100"],
    ['<a href="MAILTO:Someone@Example.com?subject=Hi">m</a>', {}, "mailto:Someone@Example.com?subject=Hi"],
    ['<a href="mailto:a@b.c" target="_blank">m</a>', {}, "mailto:a@b.c"],
    ['<a href="mailto:a@b.c" target="_new">m</a>', {}, "mailto:a@b.c"],
    ['<a href="mailto:a@b.c" target="_self">m</a>', {}, "mailto:a@b.c"],
    ['<a href="mailto:a@b.c"><span><b>nested</b></span></a>', {}, "mailto:a@b.c"],
    ['<a href="mailto:a@b.c" target="inbox-frame">m</a>', {}, null],
    ['<a href="mailto:a@b.c" target="_top">m</a>', {}, null],
    ['<a href="mailto:a@b.c" download>m</a>', {}, null],
    ['<a href="https://other.example.org/">h</a>', {}, null],
    ['<a>no href</a>', {}, null],
    ['<a href="mailto:a@b.c">m</a>', { force_internal_navigation: true }, null],
    ['<a href="mailto:a@b.c">m</a>', { force_internal_navigation: "true" }, "mailto:a@b.c"],
    ['<a href="mailto:a@b.c">m</a>', { internal_url_regex: "^mailto:" }, null],
    ['<a href="tel:123">t</a>', { internal_url_regex: "^mailto:" }, "tel:123"],
    ['<a href="mailto:a@b.c">m</a>', { internal_url_regex: "([", url: "https://app.example.com/" }, "mailto:a@b.c"],
  ];
  for (const [html, config, expected] of cases) {
    const { window } = openPage({ body: html, config });
    const opened = [];
    window.addEventListener("click", (event) => window.handleProtocolLinkClick(event, (url) => opened.push(url)));
    const target = window.document.querySelector("b") || window.document.querySelector("a");
    const event = new window.MouseEvent("click", { bubbles: true, cancelable: true });
    target.dispatchEvent(event);
    assert.deepEqual(opened, expected === null ? [] : [expected], `${html} ${JSON.stringify(config)}`);
  }
});

test("a protocol link whose click the page prevented is left to the page", () => {
  const { window } = openPage({ body: '<a id="m" href="mailto:a@b.c">m</a>' });
  const opened = [];
  window.document.getElementById("m").addEventListener("click", (event) => event.preventDefault());
  window.addEventListener("click", (event) => window.handleProtocolLinkClick(event, (url) => opened.push(url)));
  window.document.getElementById("m").click();
  assert.deepEqual(opened, []);
});

test("an opened protocol link cancels the web view's own navigation", () => {
  const { window } = openPage({ body: '<a id="m" href="mailto:a@b.c">m</a>' });
  let event = null;
  window.addEventListener("click", (e) => {
    window.handleProtocolLinkClick(e, () => {});
    event = e;
  });
  window.document.getElementById("m").click();
  assert.equal(event.defaultPrevented, true);
});

test("sign-in addresses are recognised by host and path only", () => {
  const { window } = openPage();
  const cases = [
    // identity-provider hosts
    ["https://accounts.google.com/", true],
    ["https://accounts.google.de/x", true],
    ["https://accounts.google.com.au/x", true],
    ["https://accounts.google.co.jp/x", true],
    ["https://ACCOUNTS.Google.COM/x", true],
    ["https://accounts.google.community/x", false],
    ["https://myaccounts.google.com/x", false],
    ["https://login.microsoftonline.com/common/reprocess", true],
    ["https://appleid.apple.com/", true],
    ["https://www.apple.com/", false],
    // sign-in path segments
    ["https://site.example/login", true],
    ["https://site.example/tenant/login", true],
    ["https://site.example/oauth2/authorize", true],
    ["https://site.example/OAuth/", true],
    ["https://site.example/auth", true],
    ["https://site.example/ServiceLogin?continue=x", true],
    ["https://site.example/signin/v2", true],
    ["https://site.example/login-tips", false],
    ["https://site.example/authentication", false],
    ["https://site.example/blog/signing", false],
    ["https://site.example/home?next=/login", false],
    ["https://site.example/home#/login", false],
    // provider dialog endpoint
    ["https://www.facebook.com/dialog/oauth?client_id=1", true],
    ["https://facebook.com/v19.0/dialog/share", true],
    ["https://facebook.com/a/b/dialog", false],
    ["https://m.facebook.com/dialogue", false],
    ["https://www.example.com/v1/dialog", false],
    // enterprise hosts
    ["https://okta.com/", true],
    ["https://acme.okta.com/app/x", true],
    ["https://notokta.com/", false],
    ["https://acme.onelogin.com/", true],
    ["https://onelogin.com.evil.example/", false],
    // enterprise paths
    ["https://idp.example/sso/saml", true],
    ["https://idp.example/sso/startpage", true],
    ["https://idp.example/saml2/acs", true],
    ["https://idp.example/saml/ssoservice", true],
    ["https://idp.example/saml/logout", false],
    ["https://idp.example/adfs/ls/?wa=wsignin1.0", true],
    ["https://idp.example/adfs/lsx", false],
    ["https://site.example/settings/sso/providers", false],
    // unparseable
    ["http://[broken/", false],
  ];
  for (const [url, expected] of cases) assert.equal(window.matchesAuthUrl(url, "https://app.example.com/"), expected, url);
});

test("sign-in rules resolve against the given base, else the current address", () => {
  const { window, logs } = openPage({ url: "https://site.example/app/page" });
  assert.equal(window.matchesAuthUrl("/login", "https://other.example/"), true);
  assert.equal(window.matchesAuthUrl("login", "https://other.example/a/"), true);
  assert.equal(window.matchesAuthUrl("/login", "not a url"), false);
  assert.equal(window.matchesAuthUrl("login"), true);
  assert.equal(window.isAuthLink("../oauth/authorize"), true);
  assert.equal(window.isAuthLink("home"), false);
  assert.equal(window.isAuthLink(undefined), false);
  // The log names the address as given, not as resolved.
  assert.ok(logs.includes("[Kelo] OAuth URL detected: ../oauth/authorize"), logs.join("\n"));
  assert.ok(!logs.some((line) => line.includes("home")));
});

test("a sign-in window name counts whatever the address; names are case-sensitive", () => {
  const { window } = openPage();
  const names = ["AppleAuthentication", "oauth2", "oauth", "google-auth", "auth-popup", "signin", "login"];
  for (const name of names) {
    assert.equal(window.isAuthPopup("https://app.example.com/home", name), true, name);
    assert.equal(window.isAuthPopup("about:blank", name), true, name);
  }
  const cases = [
    ["https://app.example.com/home", "Login", false],
    ["https://app.example.com/login", "Login", true],
    ["https://app.example.com/home", "_blank", false],
    ["https://app.example.com/home", undefined, false],
    ["https://accounts.google.com/o/x", "", true],
  ];
  for (const [url, name, expected] of cases) assert.equal(window.isAuthPopup(url, name), expected, `${url} ${name}`);
});
