// Theme watcher: top frame, at DOMContentLoaded. A page that declares its own light or dark theme takes the window
// along; one that declares none leaves the window following the system.
(function (start) {
  // At DOMContentLoaded; at once where the app installs the module, right after it.
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})(function () {
  const FIRST_CHECK_MS = 500; // gives the site time to render its theme
  const SETTLE_MS = 200;
  const WATCHED = ["class", "data-theme", "style"];

  function declares(mode) {
    const root = document.documentElement;
    const marked = (element) =>
      !!element && (element.classList.contains(mode) || element.getAttribute("data-theme") === mode);
    return marked(root) || marked(document.body) || (!!root && !!root.style && root.style.colorScheme === mode);
  }

  function pageMode() {
    if (declares("dark")) return "dark";
    if (declares("light")) return "light";
    return null;
  }

  function check() {
    const mode = pageMode();
    const bridge = window.__KELO__;
    if (!mode || !bridge || typeof bridge.invoke !== "function") return;
    try {
      Promise.resolve(bridge.invoke("update_theme_mode", { mode })).catch(function () {});
    } catch (_) {
      // The window keeps its theme.
    }
  }

  // The watching starts with the first check: what changed before it, that check sees.
  function watch() {
    let settle = null;
    if (typeof MutationObserver === "function") {
      const observer = new MutationObserver(function () {
        clearTimeout(settle);
        settle = setTimeout(check, SETTLE_MS);
      });
      for (const element of [document.documentElement, document.body]) {
        if (element) observer.observe(element, { attributes: true, attributeFilter: WATCHED });
      }
    }

    if (typeof window.matchMedia === "function") {
      const system = window.matchMedia("(prefers-color-scheme: dark)");
      if (typeof system.addEventListener === "function") system.addEventListener("change", check);
      else if (typeof system.addListener === "function") system.addListener(check);
    }
  }

  setTimeout(function () {
    check();
    watch();
  }, FIRST_CHECK_MS);
});
