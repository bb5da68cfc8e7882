// Title-bar colour: top frame, only for a transparent title bar. Paints the bar with the colour along the page's top
// edge so that it reads as part of the page.
(function () {
  const SAMPLE_POINTS = [0.25, 0.5, 0.75];
  const MIN_ALPHA = 128;
  const UPDATE_DELAY_MS = 150;
  // Single-page apps repaint their header without touching the root element or the body.
  const PERIOD_MS = 1500;
  const WATCHED = ["class", "style", "data-theme"];

  let context;
  let lastSent = null;
  let pending = null;
  let warned = false;

  // The engine itself turns any colour syntax it knows (names, oklch, color()) into sRGB bytes.
  function toRgb(value) {
    if (value == null || value === "" || value === "transparent") return null;
    if (context === undefined) {
      const canvas = document.createElement("canvas");
      canvas.width = 1;
      canvas.height = 1;
      context = canvas.getContext("2d", { willReadFrequently: true }) || null;
    }
    if (!context) return null;
    context.clearRect(0, 0, 1, 1);
    // An invalid value leaves this one in place.
    context.fillStyle = "rgba(0, 0, 0, 0)";
    context.fillStyle = String(value);
    context.fillRect(0, 0, 1, 1);
    const [red, green, blue, alpha] = context.getImageData(0, 0, 1, 1).data;
    return alpha >= MIN_ALPHA ? { red, green, blue } : null;
  }

  const keyOf = (colour) => (colour ? colour.red + "," + colour.green + "," + colour.blue : "");

  function backgroundAt(x) {
    if (typeof document.elementFromPoint !== "function") return null;
    for (let element = document.elementFromPoint(x, 0); element; element = element.parentElement) {
      const colour = toRgb(getComputedStyle(element).backgroundColor);
      if (colour) return colour;
    }
    return null;
  }

  // A majority of the samples decides, so a sidebar or a logo under one point does not.
  function pageTopColour() {
    const width = window.innerWidth;
    if (!width) return null;
    const samples = SAMPLE_POINTS.map((point) => backgroundAt(Math.trunc(width * point)));
    const keys = samples.map(keyOf);
    for (let i = 0; i < keys.length; i++) {
      if (keys[i] !== "" && keys.indexOf(keys[i], i + 1) !== -1) return samples[i];
    }
    return samples[Math.floor(samples.length / 2)];
  }

  function themeColour() {
    for (const meta of document.querySelectorAll('meta[name="theme-color"]')) {
      const media = meta.getAttribute("media");
      if (media !== null && typeof window.matchMedia === "function" && !window.matchMedia(media).matches) continue;
      const colour = toRgb(meta.getAttribute("content"));
      if (colour) return colour;
    }
    return null;
  }

  function update() {
    const colour = pageTopColour() || themeColour();
    if (!colour) return;
    const key = keyOf(colour);
    if (key === lastSent) return;
    const bridge = window.__KELO__;
    if (!bridge || typeof bridge.invoke !== "function") return;
    // Recorded before the answer: a page refused the bridge is not asked again every interval.
    lastSent = key;
    let sent;
    try {
      sent = Promise.resolve(bridge.invoke("set_title_bar_color", colour));
    } catch (error) {
      sent = Promise.reject(error);
    }
    sent.catch(function (error) {
      if (warned) return;
      warned = true;
      console.warn("[Kelo] Failed to color the title bar:", error);
    });
  }

  function requestUpdate() {
    if (pending !== null) return;
    pending = setTimeout(function () {
      pending = null;
      update();
    }, UPDATE_DELAY_MS);
  }

  function start() {
    update();
    if (typeof MutationObserver === "function") {
      const observer = new MutationObserver(requestUpdate);
      for (const element of [document.documentElement, document.body]) {
        if (element) observer.observe(element, { attributes: true, attributeFilter: WATCHED });
      }
    }
    window.addEventListener("load", requestUpdate);
    window.addEventListener("resize", requestUpdate);
    if (typeof window.matchMedia === "function") {
      const system = window.matchMedia("(prefers-color-scheme: dark)");
      if (typeof system.addEventListener === "function") system.addEventListener("change", requestUpdate);
      else if (typeof system.addListener === "function") system.addListener(requestUpdate);
    }
    setInterval(requestUpdate, PERIOD_MS);
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
