// Sign-in address rules: every frame, at document start. Sign-in flows must stay in the web view that
// holds the site's login state, so routing asks these before sending anything outside.

// Popup names that mark a sign-in popup whatever its address (case-sensitive).
const KELO_AUTH_WINDOW_NAMES = ["AppleAuthentication", "oauth2", "oauth", "google-auth", "auth-popup", "signin", "login"];

// Host and path are lower-cased before these are applied; query and fragment never count.
const KELO_AUTH_PROVIDER_HOST = /^(?:accounts\.google\.(?:com|[a-z]{2}|com\.[a-z]{2}|co\.[a-z]{2})|login\.microsoftonline\.com|appleid\.apple\.com)$/;
const KELO_AUTH_PATH = /\/(?:oauth2?|auth|authorize|signin|login|servicelogin)(?:\/|$)/;
const KELO_AUTH_DIALOG_HOST = /^(?:www\.)?facebook\.com$/;
const KELO_AUTH_DIALOG_PATH = /^\/(?:[^/]+\/)?dialog(?:\/|$)/;
const KELO_AUTH_ENTERPRISE_DOMAINS = ["okta.com", "onelogin.com"];
const KELO_AUTH_ENTERPRISE_PATHS = [
  /\/saml2?\/(sso|acs|login|metadata|consume|redirect|callback|continue)/,
  /\/sso\/(saml|oidc|oauth|login|authorize|redirect|callback|acs|start|continue|metadata)/,
  /\/adfs\/ls\b/,
];

function matchesAuthUrl(url, baseUrl) {
  if (url == null) return false;
  let parsed;
  try {
    parsed = new URL(url, baseUrl == null || baseUrl === "" ? window.location.href : baseUrl);
  } catch (_) {
    return false;
  }
  const host = parsed.hostname.toLowerCase();
  const path = parsed.pathname.toLowerCase();
  const matched =
    KELO_AUTH_PROVIDER_HOST.test(host) ||
    KELO_AUTH_PATH.test(path) ||
    (KELO_AUTH_DIALOG_HOST.test(host) && KELO_AUTH_DIALOG_PATH.test(path)) ||
    KELO_AUTH_ENTERPRISE_DOMAINS.some((domain) => host === domain || host.endsWith("." + domain)) ||
    KELO_AUTH_ENTERPRISE_PATHS.some((pattern) => pattern.test(path));
  if (matched) console.log("[Kelo] OAuth URL detected:", url);
  return matched;
}

function isAuthLink(url) {
  return matchesAuthUrl(url, window.location.href);
}

function isAuthPopup(url, name) {
  if (KELO_AUTH_WINDOW_NAMES.includes(name)) return true;
  return matchesAuthUrl(url);
}
