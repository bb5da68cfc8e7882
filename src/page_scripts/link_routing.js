// Link routing: top frame, once the page has parsed. For every link click, window.open call and subframe link
// (received from document start by frame_links.js) it decides whether the address stays in this window, opens
// an app window, is a download, or goes to the desktop's default application. Sign-in flows stay in the app:
// their callbacks must land where the site's login state is.
(function () {
  "use strict";
  if (window.top !== window) return;
  const modules = window[Symbol.for("kelo.modules")];

  const AUTH_POPUP_FEATURES = "width=1200,height=800,scrollbars=yes,resizable=yes";
  const APPLE_AUTH_HOST = "appleid.apple.com";

  const config = window.keloConfig && typeof window.keloConfig === "object" ? window.keloConfig : {};
  const forceInternal = config.force_internal_navigation === true;
  const newWindow = Boolean(config.new_window);

  function normalizeAnchorHref(raw) {
    return typeof raw === "string" ? raw.trim() : "";
  }

  function shouldBypassKeloLinkHandling(raw) {
    const text = normalizeAnchorHref(raw).toLowerCase();
    return text.startsWith("javascript:") || text.startsWith("#");
  }

  // The macOS web view can abort on sign-in popups, so there sign-in pages load in place; here they open as
  // popups and keep the opener that the provider's page posts its answer to.
  function shouldNavigateAuthInCurrentWindow() {
    return /mac/i.test(getDesktopPlatform());
  }

  function canNavigateAuthUrl(url) {
    const text = normalizeAnchorHref(url).toLowerCase();
    return text !== "" && text !== "about:blank";
  }

  function isAppleAuthPopup(url, name) {
    if (name === "AppleAuthentication") return true;
    try {
      return new URL(url, window.location.href).hostname.toLowerCase() === APPLE_AUTH_HOST;
    } catch (_) {
      return false;
    }
  }

  function navigateInCurrentWindow(url) {
    modules.navigate(url);
    return window;
  }

  // The current address without query and fragment: what window.open resolves a relative address against.
  function currentDocumentBase() {
    const base = new URL(window.location.href);
    base.search = "";
    base.hash = "";
    return base.href;
  }

  // ---- Routing, from DOMContentLoaded on (this module is installed once the page has parsed). ----
  function setUpRouting() {
    const savedOpen = window.open;
    const matcher = createInternalUrlMatcher(config.internal_url_regex);
    const isInternalUrl = (url) => matcher(url, window.location.href);

    function handleExternalLink(url) {
      const address = String(url);
      // Only the web view can resolve these; the desktop would get a useless or dangerous address.
      if (/^(?:blob|data)/i.test(address.trim())) {
        console.warn("Cannot open special URL with shell:", address);
        return;
      }
      const bridge = window.__KELO__;
      const opener = bridge && bridge.opener;
      if (!opener || typeof opener.open !== "function") {
        console.error("Failed to open URL with shell:", address, "no bridge");
        return;
      }
      Promise.resolve()
        .then(() => opener.open(address))
        .catch((error) => console.error("Failed to open URL with shell:", address, error));
    }

    // A subframe may only send the user outside, never move this page or start a sign-in here.
    function openFrameLinkFromFrame(url) {
      if (forceInternal || isInternalUrl(url) || isAuthLink(url)) return;
      handleExternalLink(url);
    }

    function openAuthNavigation(open, url, name, specs) {
      if (isAppleAuthPopup(url, name)) {
        const popup = open.call(window, url, name, specs);
        if (popup) return popup;
      }
      if (shouldNavigateAuthInCurrentWindow() && canNavigateAuthUrl(url)) return navigateInCurrentWindow(url);
      const popup = open.call(window, url, name, specs);
      return popup || navigateInCurrentWindow(url);
    }

    function stopAndOpenInPlace(event, address) {
      event.preventDefault();
      event.stopImmediatePropagation();
      navigateInCurrentWindow(address);
    }

    function stopAndOpenExternally(event, address) {
      event.preventDefault();
      event.stopImmediatePropagation();
      handleExternalLink(address);
    }

    // Capture phase on the document: links are seen before the site's own popup handlers route them.
    function detectAnchorElementClick(event) {
      const element = event.target;
      if (!element || typeof element.closest !== "function") return;
      const anchor = element.closest("a");
      if (!anchor || modules.isOwnDownloadAnchor(anchor)) return;
      const address = anchor.href;
      if (typeof address !== "string" || address === "") return;
      if (shouldBypassKeloLinkHandling(anchor.getAttribute("href") || "")) return;
      let url;
      try {
        url = new URL(address);
      } catch (_) {
        return;
      }
      if (url.protocol === "mailto:" || url.protocol === "tel:") return;  // the protocol-link rule's
      const filename = anchor.download || modules.getFilenameFromUrl(address);

      if (isAuthLink(address)) {
        console.log("[Kelo] Handling OAuth navigation in-app:", address);
        event.preventDefault();
        event.stopImmediatePropagation();
        if (newWindow) openAuthNavigation(savedOpen, address, "_blank", AUTH_POPUP_FEATURES);
        else navigateInCurrentWindow(address);
        return;
      }
      const target = anchor.target;
      if (target === "_blank") {
        if (forceInternal) return stopAndOpenInPlace(event, address);
        if (isInternalUrl(address)) {
          // A single-page site may still route the click itself; unrouted, it navigates here rather than
          // asking for a window the app would not open.
          if (!newWindow) anchor.target = "_self";
          return;
        }
        return stopAndOpenExternally(event, address);
      }
      if (target === "_new") {
        if (forceInternal) return stopAndOpenInPlace(event, address);
        event.preventDefault();
        handleExternalLink(address);
        return;
      }
      if (modules.isDownloadRequired(address, anchor)) {
        if (modules.isSpecialDownload(address)) return;  // the web view's own download saves it
        event.preventDefault();
        event.stopImmediatePropagation();
        modules.downloadFile(address, filename);
        return;
      }
      if (target === "" || target === "_self") {
        if (modules.isPreviewableMedia(address) || isInternalUrl(address) || forceInternal) return;
        stopAndOpenExternally(event, address);
      }
      // "_top", "_parent" and frame names are the page's own layout.
    }

    function routedOpen(url, name, specs) {
      url = normalizePopupUrl(url);
      const trimmed = normalizeAnchorHref(url);
      // A two-stage popup (blank, then pointed somewhere) needs its own proxy.
      if (/^about:blank(?:[?#]|$)/i.test(trimmed)) return savedOpen.call(window, url, name, specs);
      if (trimmed.startsWith("#")) return navigateInCurrentWindow(new URL(trimmed, window.location.href).href);
      if (shouldBypassKeloLinkHandling(url)) return savedOpen.call(window, url, name, specs);
      let resolved = null;
      try {
        resolved = new URL(url, currentDocumentBase()).href;
      } catch (_) {
        // handled below
      }
      if (isAuthPopup(url, name)) return openAuthNavigation(savedOpen, resolved || url, name, specs);
      if (resolved === null) return savedOpen.call(window, url, name, specs);
      if (!isInternalUrl(resolved)) {
        if (forceInternal) return savedOpen.call(window, resolved, name, specs);
        handleExternalLink(resolved);
        return null;
      }
      // The saved open would not open an app window, and a sign-in callback would be stranded.
      if (!newWindow) return navigateInCurrentWindow(resolved);
      return savedOpen.call(window, resolved, name, specs);
    }

    window.addEventListener("click", (event) => handleProtocolLinkClick(event, handleExternalLink));
    document.addEventListener("click", detectAnchorElementClick, true);
    window.open = routedOpen;
    Object.assign(modules, { handleExternalLink, openAuthNavigation, isInternalUrl });

    if (modules.receiveFrameLinks) modules.receiveFrameLinks(openFrameLinkFromFrame);
  }

  Object.assign(modules, {
    normalizeAnchorHref,
    shouldBypassKeloLinkHandling,
    shouldNavigateAuthInCurrentWindow,
    canNavigateAuthUrl,
    isAppleAuthPopup,
  });
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", setUpRouting);
  else setUpRouting();
})();
