// Context menu: top frame. On images, videos and links the web view's menu cannot save the item the way the
// app does, so a small menu of ours offers to download it, copy its address, or open it in the browser.
(function () {
  "use strict";
  if (window.top !== window) return;
  const modules = window[Symbol.for("kelo.modules")];

  const MENU_ID = "kelo-context-menu";
  const BACKGROUND_URL = /url\(["']?([^"')]+)["']?\)/;
  const TEXTS = {
    english: {
      downloadImage: "Download Image",
      downloadVideo: "Download Video",
      downloadFile: "Download File",
      copyAddress: "Copy Address",
      openInBrowser: "Open in Browser",
    },
    chinese: {
      downloadImage: "下载图片",
      downloadVideo: "下载视频",
      downloadFile: "下载文件",
      copyAddress: "复制地址",
      openInBrowser: "浏览器打开",
    },
  };
  const SCHEMES = {
    dark: { background: "#2d2d2d", border: "1px solid #404040", color: "#ffffff", shadow: "0 4px 16px rgba(0, 0, 0, 0.4)", hover: "#404040" },
    light: { background: "#ffffff", border: "1px solid #e0e0e0", color: "#333333", shadow: "0 4px 16px rgba(0, 0, 0, 0.15)", hover: "#d0d0d0" },
  };

  function backgroundImageOf(element) {
    const value = element && element.style ? element.style.backgroundImage : "";
    const match = value ? BACKGROUND_URL.exec(value) : null;
    return match ? match[1] : null;
  }

  function getMediaInfo(target) {
    if (!target || target.nodeType !== 1) return null;
    const tag = target.tagName;
    if (tag === "IMG") return { kind: "image", url: target.src };
    if (tag === "VIDEO") return { kind: "video", url: target.src || target.currentSrc };
    const own = backgroundImageOf(target);
    if (own) return { kind: "image", url: own };
    const styled = target.closest('[style*="background-image"]');
    const inherited = backgroundImageOf(styled);
    return inherited ? { kind: "image", url: inherited } : null;
  }

  function linkOf(target) {
    if (!target) return null;
    const element = target.nodeType === 1 ? target : target.parentElement;
    const anchor = element && typeof element.closest === "function" ? element.closest("a") : null;
    return anchor && typeof anchor.href === "string" && anchor.href !== "" ? anchor.href : null;
  }

  function copyAddress(url) {
    const clipboard = navigator.clipboard;
    if (clipboard && typeof clipboard.writeText === "function") {
      Promise.resolve().then(() => clipboard.writeText(url)).catch(() => {});
    }
  }

  function openInBrowser(url) {
    const bridge = window.__KELO__;
    const opener = bridge && bridge.opener;
    if (opener && typeof opener.open === "function") Promise.resolve().then(() => opener.open(url)).catch(() => {});
  }

  // Works under a strict content security policy: blob: and data: never cross the bridge.
  function downloadImage(url) {
    let address = url;
    if (!/^(?:https?:|data:|blob:)/i.test(address)) {
      try {
        address = new URL(url, window.location.href).href;
      } catch (_) {
        // used as it is
      }
    }
    const filename = modules.getFilenameFromUrl(address);
    if (modules.isSpecialDownload(address)) modules.triggerNativeDownload(address, filename);
    else modules.downloadFile(address, filename);
  }

  let menu = null;

  function hideContextMenu() {
    if (menu) menu.style.display = "none";
  }

  function showContextMenu(x, y, items) {
    const old = document.getElementById(MENU_ID);
    if (old) old.remove();
    const dark = typeof window.matchMedia === "function" && window.matchMedia("(prefers-color-scheme: dark)").matches;
    const scheme = dark ? SCHEMES.dark : SCHEMES.light;
    menu = document.createElement("div");
    menu.id = MENU_ID;
    Object.assign(menu.style, {
      position: "fixed",
      padding: "4px 0",
      minWidth: "120px",
      borderRadius: "6px",
      fontFamily: "-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif",
      fontSize: "13px",
      zIndex: "999999",
      userSelect: "none",
      background: scheme.background,
      border: scheme.border,
      color: scheme.color,
      boxShadow: scheme.shadow,
    });
    (document.body || document.documentElement).appendChild(menu);
    for (const { label, action } of items) {
      const item = document.createElement("div");
      item.textContent = label;
      Object.assign(item.style, {
        padding: "8px 16px",
        cursor: "pointer",
        userSelect: "none",
        fontWeight: "400",
        lineHeight: "1.2",
        transition: "background-color 0.1s ease",
        whiteSpace: "nowrap",
        borderRadius: "3px",
        margin: "2px 4px",
        borderBottom: "none",
      });
      item.addEventListener("mouseenter", () => {
        item.style.backgroundColor = scheme.hover;
      });
      item.addEventListener("mouseleave", () => {
        item.style.backgroundColor = "transparent";
      });
      item.addEventListener("click", (event) => {
        event.preventDefault();
        event.stopPropagation();
        action();
        hideContextMenu();
      });
      menu.appendChild(item);
    }
    menu.style.left = x + "px";
    menu.style.top = y + "px";
    menu.style.display = "block";
    // Near the right or bottom edge it opens towards the pointer's other side.
    const box = menu.getBoundingClientRect();
    if (box.right > window.innerWidth) menu.style.left = x - box.width + "px";
    if (box.bottom > window.innerHeight) menu.style.top = y - box.height + "px";
  }

  let texts = null;

  // At DOMContentLoaded; at once where the app installs the module, right after it.
  const whenParsed = (start) =>
    document.readyState === "loading" ? document.addEventListener("DOMContentLoaded", start) : start();
  whenParsed(() => {
    document.addEventListener(
      "contextmenu",
      (event) => {
        const media = getMediaInfo(event.target);
        const link = media ? null : linkOf(event.target);
        if (!media && !link) return;
        event.preventDefault();
        event.stopPropagation();
        // Decided on first use: most pages never show the menu.
        if (!texts) texts = isChineseLanguage() ? TEXTS.chinese : TEXTS.english;
        const items = [];
        if (media) {
          const label = media.kind === "video" ? texts.downloadVideo : texts.downloadImage;
          items.push({ label, action: () => downloadImage(media.url) });
          items.push({ label: texts.copyAddress, action: () => copyAddress(media.url) });
          items.push({ label: texts.openInBrowser, action: () => openInBrowser(media.url) });
        } else {
          if (modules.isDownloadableFile(link)) {
            items.push({ label: texts.downloadFile, action: () => modules.downloadFile(link, modules.getFilenameFromUrl(link)) });
          }
          items.push({ label: texts.copyAddress, action: () => copyAddress(link) });
          items.push({ label: texts.openInBrowser, action: () => openInBrowser(link) });
        }
        showContextMenu(event.clientX, event.clientY, items);
      },
      true,
    );
    document.addEventListener("click", hideContextMenu);
    document.addEventListener("keydown", (event) => {
      if (event.key === "Escape") hideContextMenu();
    });
  });
})();
