// Keyboard shortcuts, zoom and clipboard: top frame. A bare web view answers few browser keys; on Windows and
// Linux the page gets them here. A site that uses one of these keys itself keeps it: the window keys, and
// (unlike a plain key table) the navigation and zoom keys too, leave alone a key the page prevented.
// Installed once the document is parsed: a key needs a page to act on.
(function () {
  "use strict";
  if (window.top !== window) return;
  const modules = window[Symbol.for("kelo.modules")];

  const ZOOM_KEY = "htmlZoom";
  const ZOOM_STEP = 10;
  const ZOOM_MAX = 200;
  const ZOOM_MIN = 30;
  const PASTE_PENDING_MS = 100;
  const CLIPBOARD_PASTE_FALLBACK_TTL_MS = 5000;
  const NON_TEXT_INPUT_TYPES = new Set([
    "button", "checkbox", "color", "file", "hidden", "image", "radio", "range", "reset", "submit",
  ]);

  const config = window.keloConfig && typeof window.keloConfig === "object" ? window.keloConfig : {};
  const ignore = () => {};

  // ---- Navigation ----

  // Native first: it also works on error pages that have no script context of their own.
  function nativeNavigate(action) {
    const fallback = () => {
      if (action === "reload") window.location.reload();
      else if (action === "back") window.history.back();
      else if (action === "forward") window.history.forward();
    };
    const call = modules.invoke("webview_navigate", { action });
    if (call) call.catch(fallback);
    else fallback();
  }

  // ---- Zoom: the web view's own page zoom, remembered per origin ----

  function parseZoom(zoom) {
    const value = parseFloat(zoom);
    return Number.isFinite(value) ? value : 100;
  }

  // No bounds here: the native side keeps the web view's zoom within its own limits.
  function setZoom(zoom) {
    const percent = parseZoom(zoom);
    const call = modules.invoke("set_zoom", { percent });
    if (call) call.catch(ignore);
    window.localStorage.setItem(ZOOM_KEY, percent + "%");
  }

  function storedZoom() {
    return parseZoom(window.localStorage.getItem(ZOOM_KEY) ?? "100%");
  }

  function zoomIn() {
    setZoom(Math.min(storedZoom() + ZOOM_STEP, ZOOM_MAX));
  }

  function zoomOut() {
    setZoom(Math.max(storedZoom() - ZOOM_STEP, ZOOM_MIN));
  }

  function setDefaultZoom() {
    try {
      const stored = window.localStorage.getItem(ZOOM_KEY);
      if (stored) setZoom(stored);
      else if (config.zoom != null && config.zoom !== 0 && config.zoom !== 100) setZoom(config.zoom + "%");
    } catch (error) {
      console.error(error);
    }
  }

  // ---- Fullscreen ----

  function toggleNativeFullscreen(appWindow) {
    Promise.resolve()
      .then(() => appWindow.isFullscreen())
      .then((fullscreen) => {
        // The fullscreen bridge keeps fullscreenElement: leaving it leaves the window's fullscreen too.
        if (document.fullscreenElement && typeof document.exitFullscreen === "function") return document.exitFullscreen();
        return appWindow.setFullscreen(!fullscreen);
      })
      .catch((error) => console.error("[Kelo] Failed to toggle native fullscreen:", error));
  }

  // ---- Clipboard ----

  function copyBySelection(text) {
    const area = document.createElement("textarea");
    area.value = text;
    area.readOnly = true;
    area.style.cssText = "position:fixed;top:0;left:0;opacity:0;";
    (document.body || document.documentElement).appendChild(area);
    area.select();
    document.execCommand("copy");
    area.remove();
  }

  function copyText(text) {
    const clipboard = navigator.clipboard;
    if (!clipboard || typeof clipboard.writeText !== "function") return copyBySelection(text);
    Promise.resolve()
      .then(() => clipboard.writeText(text))
      .catch(() => copyBySelection(text));
  }

  function isTextInput(element) {
    if (!element || element.tagName !== "INPUT") return false;
    return !NON_TEXT_INPUT_TYPES.has(String(element.getAttribute("type") || "text").toLowerCase());
  }

  function isEditable(element) {
    return Boolean(element) && (element.tagName === "INPUT" || element.tagName === "TEXTAREA" || element.isContentEditable);
  }

  function canTakePastedText(element) {
    if (!isEditable(element)) return false;
    if (isTextInput(element) || element.tagName === "TEXTAREA") return !element.disabled && !element.readOnly;
    return Boolean(element.isContentEditable);
  }

  function hasSelectedText() {
    const selection = window.getSelection();
    return Boolean(selection) && String(selection) !== "";
  }

  function selectWholeContent(element) {
    if (typeof element.select === "function") {
      element.select();
      return true;
    }
    if (!element.isContentEditable) return false;
    const range = document.createRange();
    range.selectNodeContents(element);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    return true;
  }

  let pastePlainTextPending = false;
  let pasteTarget = null;
  let pasteArmedAt = 0;

  function triggerPasteAsPlainText() {
    pastePlainTextPending = true;
    document.execCommand("paste");
    setTimeout(() => {
      pastePlainTextPending = false;
    }, PASTE_PENDING_MS);
  }

  function handlePaste(event) {
    // A real paste arrived: the key-up has nothing left to do.
    pasteTarget = null;
    if (!pastePlainTextPending) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const text = event.clipboardData ? event.clipboardData.getData("text/plain") : "";
    if (text) document.execCommand("insertText", false, text);
  }

  function onlyCtrl(event) {
    return event.ctrlKey && !event.metaKey && !event.altKey && !event.shiftKey;
  }

  function handleClipboardShortcut(event) {
    if (!event.isTrusted || !isNonMacDesktop() || !onlyCtrl(event)) return;
    const key = String(event.key).toLowerCase();
    const focused = document.activeElement;
    if (key === "c") {
      if (isEditable(focused) || hasSelectedText()) {
        document.execCommand("copy");
        event.preventDefault();
      }
    } else if (key === "x") {
      if (isEditable(focused)) {
        document.execCommand("cut");
        event.preventDefault();
      }
    } else if (key === "v") {
      // The web view's own paste runs first and keeps images, files and rich text; this only stands by.
      if (!canTakePastedText(focused)) return;
      if (!event.repeat) {
        pasteTarget = focused;
        pasteArmedAt = Date.now();
      } else if (pasteTarget === focused) {
        // A repeat must not re-arm what a native paste disarmed, or the text would land twice.
        pasteArmedAt = Date.now();
      }
    } else if (key === "a") {
      if (isEditable(focused) && selectWholeContent(focused)) event.preventDefault();
    }
  }

  function insertPastedText(target, text) {
    if (!text) return;
    if (document.execCommand("insertText", false, text)) return;
    if ((isTextInput(target) || target.tagName === "TEXTAREA") && typeof target.setRangeText === "function") {
      const end = target.value.length;
      const start = target.selectionStart ?? end;
      target.setRangeText(text, start, target.selectionEnd ?? end, "end");
      target.dispatchEvent(new Event("input", { bubbles: true }));
    }
  }

  function handleClipboardPasteFallback(event) {
    if (!event.isTrusted || !isNonMacDesktop() || String(event.key).toLowerCase() !== "v") return;
    const target = pasteTarget;
    const armedAt = pasteArmedAt;
    pasteTarget = null;
    if (!target || Date.now() - armedAt > CLIPBOARD_PASTE_FALLBACK_TTL_MS) return;
    if (document.activeElement !== target || !canTakePastedText(target)) return;
    const clipboard = navigator.clipboard;
    if (!clipboard || typeof clipboard.readText !== "function") return;
    Promise.resolve()
      .then(() => clipboard.readText())
      .then((text) => insertPastedText(target, text), ignore);
  }

  // WebKit sends the Enter that confirms an input method's candidate after compositionend; the page must not
  // take it for a submit. The input method still gets it.
  function guardInputMethodEnter(event) {
    if ((event.key === "Enter" && event.keyCode === 229) || event.key === "Process") event.stopPropagation();
  }

  // ---- Keys ----

  const SHORTCUTS = new Map([
    ["[", () => nativeNavigate("back")],
    ["]", () => nativeNavigate("forward")],
    ["-", zoomOut],
    ["=", zoomIn],
    ["+", zoomIn],
    ["0", () => setZoom("100%")],
    ["r", () => nativeNavigate("reload")],
    ["ArrowUp", () => window.scrollTo(0, 0)],
    ["ArrowDown", () => window.scrollTo(0, document.body ? document.body.scrollHeight : 0)],
  ]);
  const WINDOW_SHORTCUTS = new Map([
    ["w", () => {
      const current = modules.appWindow();
      if (current && typeof current.close === "function") Promise.resolve(current.close()).catch(ignore);
    }],
    ["q", () => {
      // Pages with unsaved work ask the user first, as on the menu's Quit.
      const call = modules.invoke("quit_app", { askPages: true });
      if (call) call.catch(ignore);
    }],
    ["l", () => copyText(window.location.href)],
  ]);
  const ALT_SHORTCUTS = new Map([
    ["ArrowLeft", () => nativeNavigate("back")],
    ["ArrowRight", () => nativeNavigate("forward")],
  ]);

  // On key-down, once the page's own handlers have had it: a key the page prevented stays the page's. Taking
  // the key keeps the engine from handing it on to the menu, whose items show these keys, so one press acts
  // once, however the keys are released. App actions answer a person's keys only, never a page's made-up events.
  function handleWebShortcut(event) {
    if (!event.isTrusted || event.defaultPrevented || event.repeat) return;
    let action;
    if (isNonMacDesktop() && event.ctrlKey) action = SHORTCUTS.get(event.key);
    else if (isMacDesktop() && event.metaKey && (event.key === "ArrowUp" || event.key === "ArrowDown")) {
      action = SHORTCUTS.get(event.key);
    }
    if (!action) return;
    event.preventDefault();
    action();
  }

  function handleWindowShortcut(event) {
    if (!event.isTrusted) return;
    if (!isNonMacDesktop() || event.defaultPrevented || event.repeat) return;
    let action;
    if (onlyCtrl(event)) action = WINDOW_SHORTCUTS.get(String(event.key).toLowerCase());
    else if (event.altKey && !event.ctrlKey && !event.shiftKey && !event.metaKey) action = ALT_SHORTCUTS.get(event.key);
    if (!action) return;
    event.preventDefault();
    action();
  }

  function handleWindowFullscreenShortcut(event) {
    if (!event.isTrusted || event.repeat || event.key !== "F11" || !isNonMacDesktop()) return;
    const current = modules.appWindow();
    if (!current) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    toggleNativeFullscreen(current);
  }

  function start() {
    if (config.disabled_web_shortcuts !== true) {
      document.addEventListener("keydown", handleWindowFullscreenShortcut, true);
      window.addEventListener("keydown", handleWebShortcut);
      window.addEventListener("keydown", handleWindowShortcut);
    }
    document.addEventListener("keydown", handleClipboardShortcut, true);
    document.addEventListener("keyup", handleClipboardPasteFallback, true);
    document.addEventListener("paste", handlePaste, true);
    document.addEventListener("keydown", guardInputMethodEnter, true);
    setDefaultZoom();
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();

  const globals = { zoomIn, zoomOut, setZoom, triggerPasteAsPlainText, nativeNavigate, toggleNativeFullscreen, setDefaultZoom };
  Object.assign(modules, globals);
  Object.assign(window, globals);
})();
