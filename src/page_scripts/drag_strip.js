// Drag strip: top frame. Where the page draws under the window's title area, a transparent strip along
// the top edge moves the window.
(function (start) {
  // At DOMContentLoaded; at once where the app installs the module, right after it.
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})(function () {
  let strip = document.getElementById("kelo-top-dom");
  if (!strip && hasImmersiveHeader()) {
    strip = document.createElement("div");
    strip.id = "kelo-top-dom";
    (document.body || document.documentElement).appendChild(strip);
  }
  if (!strip) return;

  function appWindow() {
    const bridge = window.__KELO__;
    return bridge && bridge.window ? bridge.window : null;
  }

  function startDragging() {
    const current = appWindow();
    if (!current || typeof current.startDragging !== "function") return;
    try {
      Promise.resolve(current.startDragging()).catch(function () {});
    } catch (_) {
      // The window stays where it is.
    }
  }

  strip.addEventListener("touchstart", startDragging);
  strip.addEventListener("mousedown", function (event) {
    event.preventDefault();
    // The second press of a double click belongs to the dblclick below.
    if (event.buttons === 1 && event.detail !== 2) startDragging();
  });
  strip.addEventListener("dblclick", function () {
    const current = appWindow();
    if (current && typeof toggleNativeFullscreen === "function") toggleNativeFullscreen(current);
  });
});
