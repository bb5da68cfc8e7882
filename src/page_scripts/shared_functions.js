// Shared functions: top frame. Top-level declarations, so the later modules and native code see them.

function getDesktopPlatform() {
  const hints = navigator.userAgentData;
  return (hints && hints.platform) || navigator.platform || navigator.userAgent || "";
}

function isMacDesktop() {
  return /mac/i.test(getDesktopPlatform());
}

function isNonMacDesktop() {
  return /win|linux/i.test(getDesktopPlatform());
}

// Whether the page draws under the window's title area.
function hasImmersiveHeader(config) {
  const settings = config || window.keloConfig || {};
  return isMacDesktop() ? settings.hide_title_bar === true : settings.hide_window_decorations === true;
}

function getUserLanguage() {
  return navigator.language || navigator.userLanguage;
}

function isChineseLanguage(language = getUserLanguage()) {
  if (typeof language !== "string" || language === "") return false;
  return language.startsWith("zh") || /CN|TW|HK/.test(language);
}

// What the modules share with one another and not with the page, under a registered symbol, so that a site's
// own globals of the same names can neither stand in for them nor collide with them.
(function () {
  "use strict";
  const key = Symbol.for("kelo.modules");
  if (window[key]) return;
  const bridge = () => window.__KELO__;
  const modules = {
    // A promise of the command's answer, or null when the page has no bridge.
    invoke(command, args) {
      const current = bridge();
      if (!current || typeof current.invoke !== "function") return null;
      try {
        return Promise.resolve(current.invoke(command, args));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    // The one way the modules send this page elsewhere.
    navigate(url) {
      window.location.href = url;
    },
    // The bridge's object for this window, or null.
    appWindow() {
      const current = bridge();
      return current && current.window ? current.window : null;
    },
  };
  // What the page's own scripts could replace, taken at document start for the modules installed after them.
  Object.defineProperty(modules, "taken", {
    value: Object.freeze({
      setInterval: window.setInterval.bind(window),
      clearInterval: window.clearInterval.bind(window),
      defineProperty: Object.defineProperty,
      dispatchEvent: EventTarget.prototype.dispatchEvent,
      Event,
      Promise,
      Element,
      injectStyle: window.__KELO_INJECT_STYLE__,
    }),
  });
  Object.defineProperty(window, key, { value: modules });
})();
