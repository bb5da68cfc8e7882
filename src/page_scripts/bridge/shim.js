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
  const keysOf = Object.keys;
  const isArray = Array.isArray;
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

  // Arguments that JSON cannot carry (nested too deeply, cyclic, a BigInt): the argument's own
  // text, as the app gives it for a value it cannot read, or none when no one argument is at fault.
  function unsendable(name, args) {
    try {
      if (args === null || typeof args !== "object" || isArray(args)) return null;
      for (const key of keysOf(args)) {
        try {
          stringify(args[key]);
        } catch {
          return "invalid args `" + key + "` for command `" + name + "`: the value cannot be sent as JSON";
        }
      }
    } catch {
      // Keys that cannot even be listed: no one argument to name.
    }
    return null;
  }

  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      let name = "";
      try {
        name = String(command);
      } catch {
        // No name: the app refuses the call by its empty name.
      }
      let detail;
      try {
        detail = stringify({ id: next + 1, command: name, args: args === undefined ? {} : args });
      } catch {
        const text = unsendable(name, args);
        if (text !== null) return reject(text);
        // Arguments that are not an object read as absent keys, so that is what goes.
        detail = stringify({ id: next + 1, command: name, args: {} });
      }
      const id = ++next;
      pending.set(id, { resolve, reject });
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
