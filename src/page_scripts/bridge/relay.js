// Runs in the app's own script world of the top document: carries the page's calls
// to the native side and its answers back. The app tells each document which window
// it is in (popups share their opener's message channel, so the channel cannot say),
// and calls wait until it has.
(() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const native = handlers && handlers.kelo;
  if (!native) return;

  let identity = null;
  const waiting = [];

  function answer(id, reply) {
    document.dispatchEvent(new CustomEvent("kelo:reply", { detail: JSON.stringify(Object.assign({ id }, reply)) }));
  }

  // The call goes on as the page wrote it, already known to be JSON: writing it out again could
  // fail on a value nested deeper than this world's stack, and the page would wait for ever.
  function send(call) {
    const message = '{"window":' + JSON.stringify(identity) + ',"call":' + call.text + "}";
    native.postMessage(message).then(
      (reply) => answer(call.id, JSON.parse(reply)),
      (error) => answer(call.id, { error: String((error && error.message) || error) }),
    );
  }

  Object.defineProperty(globalThis, "__keloIdentify", {
    value: (token) => {
      if (identity !== null) return;
      identity = String(token);
      waiting.splice(0).forEach(send);
    },
  });

  document.addEventListener("kelo:invoke", (event) => {
    const text = event.detail;
    if (typeof text !== "string") return;
    let id;
    try {
      const call = JSON.parse(text);
      id = call && typeof call === "object" ? call.id : undefined;
    } catch {
      return;  // nothing to answer it by
    }
    if (identity === null) waiting.push({ id, text });
    else send({ id, text });
  });
})();
