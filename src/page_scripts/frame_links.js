// Frame links: top frame, at document start, since a subframe can send one before the page has parsed. The
// addresses the app's frame bridge posts from subframes wait here until the link routing takes them.
(function () {
  "use strict";
  if (window.top !== window) return;
  const modules = window[Symbol.for("kelo.modules")];
  if (!modules || modules.receiveFrameLinks) return;

  const FRAME_LINK = "kelo:frame-external-link";
  const OPENABLE_PROTOCOLS = ["http:", "https:", "mailto:", "tel:"];
  let open = null;
  let pending = [];

  function isDescendantFrame(source) {
    const within = (frames) => {
      for (let i = 0; i < frames.length; i++) {
        if (frames[i] === source || within(frames[i].frames)) return true;
      }
      return false;
    };
    return within(window.frames);
  }

  // No origin test: the sender must be a frame inside this page, checked again when a queued link is replayed.
  function route(source, address) {
    try {
      if (!isDescendantFrame(source)) return;
      const url = new URL(address);
      if (!OPENABLE_PROTOCOLS.includes(url.protocol)) return;
      if (open) open(url.href);
      else pending.push({ source, address });
    } catch (error) {
      console.error("[Kelo] Failed to route frame link:", error);
    }
  }

  window.addEventListener("message", (event) => {
    const data = event.data;
    if (!data || typeof data !== "object" || data.type !== FRAME_LINK || typeof data.url !== "string") return;
    if (!event.source || event.source === window) return;
    route(event.source, data.url);
  });
  window.addEventListener("pagehide", () => {
    pending = [];
  });

  // The routing's opener from now on; the links that waited go to it first.
  modules.receiveFrameLinks = (opener) => {
    open = opener;
    const queued = pending;
    pending = [];
    for (const { source, address } of queued) route(source, address);
  };
})();
