// The event module's platform and language tests, which the other modules and native messages rely on.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM } = require("jsdom");

const { runModules } = require("./page_modules");

// navigator: the properties to show the module (undefined removes one); config: window.keloConfig.
function openPage({ navigator = {}, config } = {}) {
  const dom = new JSDOM("<!doctype html><html><head></head><body></body></html>", {
    runScripts: "outside-only", url: "https://app.example.com/",
  });
  const { window } = dom;
  for (const [name, value] of Object.entries(navigator)) {
    Object.defineProperty(window.navigator, name, { value, configurable: true });
  }
  if (config !== undefined) window.keloConfig = config;
  runModules(dom, "shared_functions");
  return window;
}

const LINUX_UA = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)";
const MAC_UA = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)";

test("the platform string is the first present of client hints, platform and user agent", () => {
  const cases = [
    // [navigator, platform string, non-macOS desktop]
    [{ userAgentData: { platform: "Windows" }, platform: "MacIntel", userAgent: MAC_UA }, "Windows", true],
    [{ userAgentData: { platform: "" }, platform: "Linux x86_64", userAgent: MAC_UA }, "Linux x86_64", true],
    [{ userAgentData: undefined, platform: "MacIntel", userAgent: LINUX_UA }, "MacIntel", false],
    [{ platform: "", userAgent: LINUX_UA }, LINUX_UA, true],
    [{ platform: "", userAgent: MAC_UA }, MAC_UA, false],
    [{ platform: "Win32", userAgent: "" }, "Win32", true],
    [{ platform: "iPhone", userAgent: "" }, "iPhone", false],
    [{ platform: "", userAgent: "" }, "", false],
  ];
  for (const [navigator, platform, nonMac] of cases) {
    const window = openPage({ navigator });
    assert.equal(window.getDesktopPlatform(), platform, JSON.stringify(navigator));
    assert.equal(window.isNonMacDesktop(), nonMac, JSON.stringify(navigator));
  }
});

test("the immersive header follows the title bar on macOS and the decorations elsewhere", () => {
  const cases = [
    // [platform, configuration, immersive]
    ["MacIntel", { hide_title_bar: true }, true],
    ["MacIntel", { hide_window_decorations: true }, false],
    ["MacIntel", { hide_title_bar: "true" }, false],
    ["Linux x86_64", { hide_window_decorations: true }, true],
    ["Linux x86_64", { hide_title_bar: true }, false],
    ["Win32", { hide_window_decorations: 1 }, false],
    ["Linux x86_64", {}, false],
  ];
  for (const [platform, config, expected] of cases) {
    const window = openPage({ navigator: { platform } });
    assert.equal(window.hasImmersiveHeader(config), expected, `${platform} ${JSON.stringify(config)}`);
  }
});

test("the immersive header reads window.keloConfig by default and survives its absence", () => {
  const linux = { platform: "Linux x86_64" };
  assert.equal(openPage({ navigator: linux, config: { hide_window_decorations: true } }).hasImmersiveHeader(), true);
  assert.equal(openPage({ navigator: linux, config: { hide_window_decorations: false } }).hasImmersiveHeader(), false);
  assert.equal(openPage({ navigator: linux }).hasImmersiveHeader(), false);
  assert.equal(openPage({ navigator: linux, config: null }).hasImmersiveHeader(), false);
});

test("Chinese is a language starting with zh or naming China, Taiwan or Hong Kong", () => {
  const window = openPage();
  const cases = [
    ["zh", true], ["zh-CN", true], ["zh-Hant-TW", true], ["zh-hk", true], ["en-HK", true], ["yue-HK", true],
    ["en-TW", true], ["en-US", false], ["ZH-hans", false], ["en-cn", false], ["", false], [null, false],
  ];
  for (const [language, expected] of cases) assert.equal(window.isChineseLanguage(language), expected, String(language));
});

test("the user's language comes from navigator.language, else navigator.userLanguage", () => {
  const cases = [
    [{ language: "zh-TW", userLanguage: "en-US" }, "zh-TW", true],
    [{ language: "en-GB", userLanguage: "zh-CN" }, "en-GB", false],
    [{ language: "", userLanguage: "zh-CN" }, "zh-CN", true],
    [{ language: undefined }, undefined, false],
  ];
  for (const [navigator, language, chinese] of cases) {
    const window = openPage({ navigator });
    assert.equal(window.getUserLanguage(), language, JSON.stringify(navigator));
    assert.equal(window.isChineseLanguage(), chinese, JSON.stringify(navigator));
  }
});
