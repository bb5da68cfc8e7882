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

  function send(call) {
    native.postMessage(JSON.stringify({ window: identity, command: call.command, args: call.args })).then(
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
    let call;
    try {
      call = JSON.parse(event.detail);
    } catch {
      return;
    }
    if (identity === null) waiting.push(call);
    else send(call);
  });
})();
