// Toast: top frame, defined at DOMContentLoaded. Native code reports downloads through keloToast.
(function (start) {
  // At DOMContentLoaded; at once where the app installs the module, right after it.
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})(function () {
  const TOAST_STYLE =
    "max-width:60%;min-width: 80px;padding:0 12px;height: 32px;color: rgb(255, 255, 255);line-height: 32px;" +
    "text-align: center;border-radius: 8px;position: fixed; bottom:24px;right: 28px;z-index: 999999;" +
    "background: rgba(0, 0, 0,.8);font-size: 13px;";
  const SHOWN_MS = 3000;
  const SHOWN_WITH_ACTION_MS = 6000;
  const FADE_MS = 500;
  const FADE_IN_MS = 150;

  function runAction(action) {
    const bridge = window.__KELO__;
    if (!bridge || typeof bridge.invoke !== "function") return;
    try {
      Promise.resolve(bridge.invoke(action, {})).catch(function () {});
    } catch (_) {
      // A refused action changes nothing.
    }
  }

  window.keloToast = function (message, action) {
    const box = document.createElement("div");
    box.innerHTML = message;
    // Through the style object, not the attribute: a strict content security policy blocks style attributes.
    box.style.cssText = TOAST_STYLE;
    if (action) {
      box.style.cursor = "pointer";
      box.addEventListener("click", function () {
        runAction(action);
      });
    }
    (document.body || document.documentElement).appendChild(box);
    // A short fade in: on a busy machine the engine at times left a box that merely appeared unpainted until
    // the page changed again, and an animation's frames paint it.
    if (typeof box.animate === "function") box.animate([{ opacity: 0 }, { opacity: 1 }], { duration: FADE_IN_MS });
    setTimeout(function () {
      box.style.transition = "transform 0.5s ease-in, opacity 0.5s ease-in";
      box.style.opacity = "0";
      setTimeout(function () {
        box.remove();
      }, FADE_MS);
    }, action ? SHOWN_WITH_ACTION_MS : SHOWN_MS);
  };
});
