// Fullscreen bridge: top frame, once the page has parsed. The web view will not give a page the screen, so a
// request puts the native window in fullscreen and stretches the element over the viewport instead.
(function () {
  const modules = window[Symbol.for("kelo.modules")];
  if (window.top !== window || window.__KELO_FULLSCREEN_POLYFILL__ || !modules) return;
  window.__KELO_FULLSCREEN_POLYFILL__ = true;

  // As they were at document start, before the page's own scripts could replace them.
  const taken = modules.taken;
  const every = taken.setInterval;
  const stopEvery = taken.clearInterval;
  const define = taken.defineProperty;
  const PageEvent = taken.Event;
  const dispatch = taken.dispatchEvent;
  const PagePromise = taken.Promise;
  const PageElement = taken.Element;
  const injectAtStart = taken.injectStyle;

  const STYLE_ID = "kelo-fullscreen-style";
  const ACTIVE_CLASS = "kelo-fullscreen-active";
  const ELEMENT_CLASS = "kelo-fullscreen-element";
  const CSS =
    "body." + ACTIVE_CLASS + "{overflow:hidden!important}" +
    "." + ELEMENT_CLASS + "{position:fixed!important;top:0!important;left:0!important;width:100vw!important;" +
    "height:100vh!important;max-width:100vw!important;max-height:100vh!important;margin:0!important;" +
    "padding:0!important;z-index:2147483647!important;background:#000!important;object-fit:contain!important}" +
    "." + ELEMENT_CLASS + ":not(html):not(body) video{width:100%!important;height:100%!important;" +
    "object-fit:contain!important}";
  const MONITOR_MS = 500;
  const SAVED_PROPERTIES = [
    "position", "top", "left", "width", "height", "max-width", "max-height",
    "margin", "padding", "z-index", "background", "object-fit",
  ];
  // Engines list a shorthand's inline value as its longhands (margin-top, background-color, ...).
  const SAVED_FAMILIES = ["margin-", "padding-", "background-"];

  let nativeWindow = null;
  // One fullscreen session: the element, its inline values, and where it came from if it was moved.
  let current = null;
  let monitor = null;

  function isSaved(name) {
    return SAVED_PROPERTIES.indexOf(name) >= 0 || SAVED_FAMILIES.some((prefix) => name.startsWith(prefix));
  }

  function inlineValues(element) {
    const style = element.style;
    const values = [];
    if (!style) return values;
    for (let i = 0; i < style.length; i++) {
      const name = style[i];
      if (isSaved(name)) values.push([name, style.getPropertyValue(name), style.getPropertyPriority(name)]);
    }
    return values;
  }

  function restoreInline(element, saved) {
    const now = inlineValues(element);
    if (now.join("\n") === saved.join("\n")) return;
    for (const [name] of now) element.style.removeProperty(name);
    for (const [name, value, priority] of saved) element.style.setProperty(name, value, priority);
  }

  function fire(element) {
    for (const type of ["fullscreenchange", "webkitfullscreenchange"]) {
      const event = new PageEvent(type, { bubbles: true });
      dispatch.call(document, event);
      dispatch.call(element, event);
    }
  }

  // The bridge's text becomes the kind of error the standard methods reject with.
  function failure(reason) {
    return reason instanceof Error ? reason : new TypeError(String(reason));
  }

  function askNative(method, argument) {
    return new PagePromise((resolve) => resolve(nativeWindow[method](argument)));
  }

  // Leaves no empty class attribute behind where there was none.
  function removeClass(element, name) {
    element.classList.remove(name);
    if (element.getAttribute("class") === "") element.removeAttribute("class");
  }

  function restorePage(session) {
    const element = session.element;
    removeClass(element, ELEMENT_CLASS);
    if (document.body) removeClass(document.body, ACTIVE_CLASS);
    restoreInline(element, session.inline);
    const parent = session.parent;
    // Neither resurrect an element the page removed nor put one into a subtree that left the document.
    if (parent && element.isConnected && parent.isConnected) {
      const sibling = session.nextSibling;
      if (sibling && sibling.parentNode === parent) parent.insertBefore(element, sibling);
      else parent.appendChild(element);
    }
  }

  function stopMonitor() {
    if (monitor !== null) stopEvery(monitor);
    monitor = null;
  }

  function startMonitor() {
    if (monitor !== null) return;
    monitor = every(() => {
      const session = current;
      askNative("isFullscreen").then((fullscreen) => {
        // An answer about an earlier session says nothing about this one.
        if (!fullscreen && current && current === session) exitFullscreen().catch(() => {});
      }, () => {});
    }, MONITOR_MS);
  }

  // Page side of leaving, without asking the window: used on exit and when another element takes over.
  function leavePage() {
    const session = current;
    stopMonitor();
    restorePage(session);
    current = null;
    return session;
  }

  function enterFullscreen(element) {
    if (!(element instanceof PageElement) || !element.isConnected) {
      return PagePromise.reject(new TypeError("Only an element in the document can be shown fullscreen"));
    }
    return askNative("setFullscreen", true).then(() => {
      if (current && current.element === element) return;
      // The window is already fullscreen: the new element takes over without the window leaving.
      if (current) fire(leavePage().element);
      const body = document.body;
      const inBody = element === document.documentElement || element === body || element.parentNode === body;
      current = {
        element,
        inline: inlineValues(element),
        parent: inBody ? null : element.parentNode,
        nextSibling: inBody ? null : element.nextSibling,
      };
      element.classList.add(ELEMENT_CLASS);
      if (body) {
        body.classList.add(ACTIVE_CLASS);
        if (!inBody) body.appendChild(element);
      }
      startMonitor();
      fire(element);
    }, (reason) => {
      throw failure(reason);
    });
  }

  function exitFullscreen() {
    if (!current) return PagePromise.resolve();
    const element = leavePage().element;
    return askNative("setFullscreen", false).then(() => {
      fire(element);
    }, (reason) => {
      throw failure(reason);
    });
  }

  function addStyleSheet() {
    if (document.getElementById(STYLE_ID)) return;
    const inject = typeof injectAtStart === "function" ? injectAtStart : window.__KELO_INJECT_STYLE__;
    if (typeof inject === "function") {
      try {
        inject(CSS, STYLE_ID);
        return;
      } catch (_) {
        // Fall through to a plain element.
      }
    }
    const style = document.createElement("style");
    style.id = STYLE_ID;
    style.textContent = CSS;
    (document.head || document.documentElement).appendChild(style);
  }

  function install() {
    addStyleSheet();
    const getters = {
      fullscreenEnabled: () => true,
      webkitFullscreenEnabled: () => true,
      fullscreenElement: () => (current ? current.element : null),
      webkitFullscreenElement: () => (current ? current.element : null),
      webkitCurrentFullScreenElement: () => (current ? current.element : null),
    };
    for (const name of Object.keys(getters)) {
      define(document, name, { get: getters[name], configurable: true, enumerable: true });
    }
    const request = function () {
      return enterFullscreen(this);
    };
    const exit = function () {
      return exitFullscreen();
    };
    const method = (value) => ({ value, writable: true, configurable: true, enumerable: true });
    for (const name of ["requestFullscreen", "webkitRequestFullscreen", "webkitRequestFullScreen"]) {
      define(PageElement.prototype, name, method(request));
    }
    for (const name of ["exitFullscreen", "webkitExitFullscreen", "webkitCancelFullScreen"]) {
      define(document, name, method(exit));
    }
  }

  // The Escape that leaves fullscreen is listened for from document start (fullscreen_keys.js).
  modules.fullscreen = { active: () => current !== null, exit: () => exitFullscreen().catch(() => {}) };

  // The page has parsed: the bridge came at document start or never will, and a head may never come.
  function start() {
    const bridge = window.__KELO__;
    if (!bridge) return;
    nativeWindow = bridge.window;
    install();
  }

  start();
})();
