// Frame bridge: every frame, acting only in subframes. A subframe has neither the app's bridge nor the link
// routing, so its links to the outside world are posted to the top page, which opens them under its own rules.
(function () {
  "use strict";
  if (window.top === window) return;

  const FRAME_LINK = "kelo:frame-external-link";
  const OPENABLE_PROTOCOLS = ["http:", "https:", "mailto:", "tel:"];
  const config = window.keloConfig && typeof window.keloConfig === "object" ? window.keloConfig : {};
  const isInternal = createInternalUrlMatcher(config.internal_url_regex);
  const savedOpen = window.open;

  // The address to send outside, or null for one that stays with the frame's native handling.
  function externalDestination(raw, name) {
    if (config.force_internal_navigation === true) return null;
    if (typeof raw !== "string" || raw.trim() === "" || raw.trim().startsWith("#")) return null;
    let url;
    try {
      url = new URL(raw, document.baseURI);
    } catch (_) {
      return null;
    }
    if (!OPENABLE_PROTOCOLS.includes(url.protocol)) return null;
    // Sign-in flows keep the frame's own popup handling.
    if (isAuthPopup(url.href, name)) return null;
    if (isInternal(url.href, config.url)) return null;
    return url.href;
  }

  function forward(url) {
    window.top.postMessage({ type: FRAME_LINK, url: String(url) }, "*");
  }

  window.open = function (url, name, specs) {
    url = normalizePopupUrl(url);
    // A named target can navigate an existing frame, and the caller must get its proxy back.
    const named = name !== undefined && name !== null && name !== "";
    if (named && String(name).toLowerCase() !== "_blank") return savedOpen.call(window, url, name, specs);
    const destination = externalDestination(url, named ? String(name) : "");
    if (destination === null) return savedOpen.call(window, url, name, specs);
    forward(destination);
    return null;
  };

  document.addEventListener(
    "click",
    (event) => {
      const anchor = keloRoutableAnchor(event);
      if (!anchor) return;
      const destination = externalDestination(anchor.getAttribute("href"), "");
      // mailto: and tel: are the protocol-link rule's.
      if (destination === null || /^(?:mailto|tel):/i.test(destination)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      forward(destination);
    },
    true,
  );
  window.addEventListener("click", (event) => handleProtocolLinkClick(event, forward));
})();
