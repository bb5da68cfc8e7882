// The app's bridge, for the top document only: window.__KELO__.
// Calls travel as DOM events to a relay in a script world of the app's own, the only
// place that can reach the native side, so a frame cannot post to it directly.
(() => {
  "use strict";
  if (window.top !== window || window.__KELO__) return;
  // Taken now, before the page can replace them.
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const listen = EventTarget.prototype.addEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Custom = CustomEvent;
  const Pending = Map;
  const root = document;

  const pending = new Pending();
  let next = 0;

  listen.call(root, "kelo:reply", (event) => {
    let reply;
    try {
      reply = parse(event.detail);
    } catch {
      return;
    }
    const call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if ("error" in reply) call.reject(reply.error);
    else call.resolve(reply.value);
  });

  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      const id = ++next;
      pending.set(id, { resolve, reject });
      const detail = stringify({ id, command: String(command), args: args === undefined ? {} : args });
      dispatch.call(root, new Custom("kelo:invoke", { detail }));
    });
  }

  const currentWindow = Object.freeze({
    close: () => invoke("window:close"),
    setFullscreen: (value) => invoke("window:set_fullscreen", { value: Boolean(value) }),
    isFullscreen: () => invoke("window:is_fullscreen"),
    startDragging: () => invoke("window:start_dragging"),
    theme: () => invoke("window:theme"),
    toggleMaximize: () => invoke("window:toggle_maximize"),
    setResizable: (value) => invoke("window:set_resizable", { value: Boolean(value) }),
    maximize: () => invoke("window:maximize"),
    minimize: () => invoke("window:minimize"),
  });

  Object.defineProperty(window, "__KELO__", {
    value: Object.freeze({
      invoke,
      window: currentWindow,
      print: () => invoke("webview:print"),
      opener: Object.freeze({ open: (url) => invoke("shell:open", { url: String(url) }) }),
    }),
    enumerable: false,
  });
})();
