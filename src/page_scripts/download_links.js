// Download links: top frame. A web view does not save files the way a browser does, so links to files go to
// the native download engine with the page's cookies; blob: and data: addresses, which only the web view can
// resolve, go to its own download handling, which the app steers into the same folder.
(function () {
  "use strict";
  if (window.top !== window) return;
  const modules = window[Symbol.for("kelo.modules")];

  const DOWNLOADABLE_FILE_EXTENSIONS = new Set([
    // documents
    "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt", "rtf", "odt", "ods", "odp", "pages", "numbers", "key",
    "epub", "mobi",
    // archives
    "zip", "rar", "7z", "tar", "gz", "gzip", "bz2", "xz", "lzma", "deb", "rpm", "pkg", "msi", "exe", "dmg", "apk",
    "ipa",
    // data
    "csv", "sql", "db", "sqlite",
    // scripts
    "sh", "bat", "ps1",
    // fonts
    "ttf", "otf", "woff", "woff2", "eot",
    // design
    "ai", "psd", "sketch", "fig", "xd",
    // system
    "iso", "img", "bin", "torrent", "jar", "war", "indd", "fla", "swf", "raw",
  ]);
  // Browsers show these; a click on one is never taken for a download.
  const PREVIEWABLE_MEDIA_EXTENSIONS = new Set([
    "png", "jpg", "jpeg", "gif", "webp", "svg", "bmp", "tiff", "tif", "avif", "heic", "heif",
    "mp4", "webm", "mov", "m4v", "mkv", "avi", "ogv", "mp3", "wav", "ogg", "flac", "aac", "m4a",
  ]);
  // Path separators, what Windows refuses in a file name, and control and format characters.
  const UNSAFE_NAME = /[\\/:*?"<>|\p{Cc}\p{Cf}]/u;
  const REFUSED = /^(?:Command )?download_file not allowed\b/;

  // The hidden anchors this module clicks to start the web view's own download.
  const ownAnchors = new WeakSet();

  function getExtension(url) {
    let path;
    try {
      path = new URL(url).pathname.toLowerCase();
    } catch (_) {
      return "";
    }
    const dot = path.lastIndexOf(".");
    return dot === -1 ? "" : path.slice(dot + 1);
  }

  function isPreviewableMedia(url) {
    return PREVIEWABLE_MEDIA_EXTENSIONS.has(getExtension(url));
  }

  function isDownloadableFile(url) {
    const extension = getExtension(url);
    // Only a file type in the address says it is a file: "/download/" or "?download" may be a single-page
    // site's own route. Anything else is the server's to say (an attachment, a type the engine cannot show),
    // and the engine downloads what it says, into the same folder.
    return DOWNLOADABLE_FILE_EXTENSIONS.has(extension);
  }

  // Browsers decode the last segment when they name a download; one that would decode to something unsafe
  // as a file name, or that does not decode, stays as it is.
  function decodeFilenameSegment(segment) {
    let decoded;
    try {
      decoded = decodeURIComponent(segment);
    } catch (_) {
      return segment;
    }
    return UNSAFE_NAME.test(decoded) ? segment : decoded;
  }

  function timestamp() {
    return new Date().toISOString().replace(/[:.]/g, "-");
  }

  function generatedName(url) {
    if (url.startsWith("data:image/")) {
      const type = url.slice(11);
      const ends = [type.indexOf(";"), type.indexOf(",")].filter((at) => at >= 0);
      let subtype = ends.length ? type.slice(0, Math.min(...ends)) : type;
      subtype = subtype.split("+")[0];
      if (subtype === "jpeg") subtype = "jpg";
      return "image-" + timestamp() + "." + subtype;
    }
    const extension = /jpe?g/.test(url) ? "jpg"
      : url.includes("png") ? "png"
      : url.includes("gif") ? "gif"
      : url.includes("webp") ? "webp"
      : url.includes("svg") ? "svg"
      : "png";
    return "image-" + timestamp() + "." + extension;
  }

  function getFilenameFromUrl(url) {
    let path;
    try {
      path = new URL(url).pathname;
    } catch (_) {
      return "image-" + timestamp() + ".png";
    }
    const name = decodeFilenameSegment(path.slice(path.lastIndexOf("/") + 1));
    return name !== "" && name.includes(".") ? name : generatedName(String(url));
  }

  function showDownloadError(filename) {
    const chinese = isChineseLanguage();
    const title = chinese ? "下载错误" : "Download Error";
    const body = (chinese ? "下载失败: " : "Download failed: ") + filename;
    if (typeof window.Notification === "function" && window.Notification.permission === "granted") {
      new window.Notification(title, { body });
    } else {
      console.error(body);
    }
  }

  function isSpecialDownload(url) {
    return /^(?:blob|data)/i.test(String(url).trim());
  }

  // A Ctrl- or Cmd-click is a browser's gesture for a related page, not for saving, so modifiers do not count.
  function isDownloadRequired(url, anchor) {
    return (anchor && typeof anchor.download === "string" && anchor.download !== "") || isDownloadableFile(url);
  }

  function triggerNativeDownload(url, filename) {
    const anchor = document.createElement("a");
    anchor.href = url;
    anchor.download = filename || "";
    anchor.style.display = "none";
    ownAnchors.add(anchor);
    (document.body || document.documentElement).appendChild(anchor);
    anchor.click();
    anchor.remove();
  }

  function sameOrigin(url) {
    try {
      return new URL(url, window.location.href).origin === window.location.origin;
    } catch (_) {
      return false;
    }
  }

  // Settles once the request is handed over, or has failed.
  function downloadFile(url, filename) {
    // A download attribute reliably saves only a same-origin resource, so cross-origin ones take the command.
    if (window.keloNativeDownloads === true && (isSpecialDownload(url) || sameOrigin(url))) {
      triggerNativeDownload(url, filename);
      return Promise.resolve();
    }
    const params = {
      url,
      filename,
      language: getUserLanguage(),
      user_agent: navigator.userAgent,
      page_url: window.location.href,
    };
    const call = modules.invoke("download_file", { params });
    // A page without the bridge, or one it refuses, still gets its file: the web view saves it.
    if (!call) {
      triggerNativeDownload(url, filename);
      return Promise.resolve();
    }
    return call.then(
      () => {},
      (error) => {
        if (REFUSED.test(String((error && error.message) || error))) {
          triggerNativeDownload(url, filename);
          return;
        }
        console.error("Failed to download file:", filename, error);
        showDownloadError(filename);
      },
    );
  }

  Object.assign(modules, {
    isSpecialDownload,
    isDownloadRequired,
    downloadFile,
    triggerNativeDownload,
    isOwnDownloadAnchor: (anchor) => ownAnchors.has(anchor),
  });
  for (const [name, value] of Object.entries({
    getExtension, isPreviewableMedia, isDownloadableFile, getFilenameFromUrl, decodeFilenameSegment, showDownloadError,
  })) {
    modules[name] = value;
    window[name] = value;
  }
})();
