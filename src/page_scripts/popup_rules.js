// Popup and domain rules: every frame, at document start. Top-level declarations are shared with the
// later modules through the page's global scope.

// The window shell refuses an empty popup address before the native handler sees it.
function normalizePopupUrl(url) {
  if (url === undefined) return "about:blank";
  if (typeof url === "string" && url.trim() === "") return "about:blank";
  return url;
}

// The configured site's registrable domain, which the app reads from the Public Suffix List ("" for none).
function keloSiteDomain() {
  return typeof window.keloSite === "string" ? window.keloSite.toLowerCase() : "";
}

// Two hosts of one site: the same host, or both within the configured site. IP addresses and single labels
// are their own sites, so they compare whole.
function isSameSiteHost(a, b) {
  if (a === b) return true;
  const site = keloSiteDomain();
  const within = (host) => site !== "" && (host === site || host.endsWith("." + site));
  return within(a) && within(b);
}

function createInternalUrlMatcher(pattern) {
  let regex = null;
  if (typeof pattern === "string" && pattern !== "") {
    try {
      regex = new RegExp(pattern);
    } catch (error) {
      console.error("[Kelo] Invalid internal_url_regex pattern:", error);
    }
  }
  return function isInternal(url, baseUrl) {
    if (regex) return regex.test(String(url));
    try {
      const target = new URL(url);
      const base = new URL(baseUrl);
      // A host-less address (mailto:, tel:) belongs to no site.
      if (target.hostname === "") return false;
      return isSameSiteHost(target.hostname.toLowerCase(), base.hostname.toLowerCase());
    } catch (_) {
      return false;
    }
  };
}

// The link a click is on, when routing may take it: not a download, and not aimed at a named target, which
// may be part of the page's own frame layout.
function keloRoutableAnchor(event) {
  let element = event.target;
  if (element && element.nodeType !== 1) element = element.parentElement;
  const anchor = element && typeof element.closest === "function" ? element.closest("a[href]") : null;
  if (!anchor || anchor.hasAttribute("download")) return null;
  const target = anchor.getAttribute("target") || "";
  if (target !== "" && target !== "_blank" && target !== "_new" && target !== "_self") return null;
  return anchor;
}

// Registered in the bubble phase so that the page's own handlers can cancel the link first.
function handleProtocolLinkClick(event, openExternal) {
  if (!event || event.defaultPrevented) return;
  const anchor = keloRoutableAnchor(event);
  if (!anchor) return;
  const href = anchor.href;
  if (typeof href !== "string" || !/^(mailto|tel):/i.test(href)) return;
  let url;
  try {
    url = new URL(href);
  } catch (_) {
    return;
  }
  const config = window.keloConfig && typeof window.keloConfig === "object" ? window.keloConfig : {};
  if (config.force_internal_navigation === true) return;
  const base = typeof config.url === "string" && config.url !== "" ? config.url : window.location.href;
  if (createInternalUrlMatcher(config.internal_url_regex)(url.href, base)) return;
  event.preventDefault();
  openExternal(url.href);
}
