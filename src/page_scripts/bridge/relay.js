// Runs in the app's own script world of the top document: carries the page's calls
// to the native side and its answers back.
(() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const native = handlers && handlers.kelo;
  if (!native) return;

  function answer(id, reply) {
    document.dispatchEvent(new CustomEvent("kelo:reply", { detail: JSON.stringify(Object.assign({ id }, reply)) }));
  }

  document.addEventListener("kelo:invoke", (event) => {
    let call;
    try {
      call = JSON.parse(event.detail);
    } catch {
      return;
    }
    native.postMessage(JSON.stringify({ command: call.command, args: call.args })).then(
      (reply) => answer(call.id, JSON.parse(reply)),
      (error) => answer(call.id, { error: String((error && error.message) || error) }),
    );
  });
})();
