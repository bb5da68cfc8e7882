// Shared functions: top frame. Top-level declarations, so the later modules and native code see them.

function getDesktopPlatform() {
  const hints = navigator.userAgentData;
  return (hints && hints.platform) || navigator.platform || navigator.userAgent || "";
}

function isMacDesktop() {
  return /mac/i.test(getDesktopPlatform());
}

function isNonMacDesktop() {
  return /win|linux/i.test(getDesktopPlatform());
}

// Whether the page draws under the window's title area.
function hasImmersiveHeader(config) {
  const settings = config || window.keloConfig || {};
  return isMacDesktop() ? settings.hide_title_bar === true : settings.hide_window_decorations === true;
}

function getUserLanguage() {
  return navigator.language || navigator.userLanguage;
}

function isChineseLanguage(language = getUserLanguage()) {
  if (typeof language !== "string" || language === "") return false;
  return language.startsWith("zh") || /CN|TW|HK/.test(language);
}
