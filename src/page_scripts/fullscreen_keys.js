// Fullscreen keys: top frame, at document start. As browsers do, the Escape that leaves fullscreen is the
// browser's alone: no handler of the page hears it (a slide deck would open its overview on it). Listened for
// on the window, in the capture phase, from document start: before anything the page adds. The fullscreen
// bridge, installed once the page has parsed, says whether an element is fullscreen and takes it out.
(function () {
  "use strict";
  if (window.top !== window) return;
  const modules = window[Symbol.for("kelo.modules")];
  if (!modules || modules.fullscreenKeys) return;
  modules.fullscreenKeys = true;
  const listen = EventTarget.prototype.addEventListener;
  // The Escape that left fullscreen is down: its release is not the page's either.
  let escapeTaken = false;

  function take(event) {
    event.preventDefault();
    event.stopImmediatePropagation();
  }
  listen.call(window, "keydown", (event) => {
    const fullscreen = modules.fullscreen;
    if (event.key !== "Escape" || !fullscreen || !fullscreen.active()) return;
    take(event);
    escapeTaken = true;
    fullscreen.exit();
  }, true);
  listen.call(window, "keyup", (event) => {
    if (event.key !== "Escape" || !escapeTaken) return;
    escapeTaken = false;
    take(event);
  }, true);
})();
