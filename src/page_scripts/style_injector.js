// Style injector: top frame, at document start. A page whose content security policy forbids inline
// styles drops a plain style element silently; a constructable sheet is not subject to that policy.
(function () {
  if (typeof window.__KELO_INJECT_STYLE__ === "function") return;

  const adoptedById = new Map();

  // Alternatives in order of preference at one position: comment, double- and single-quoted string,
  // escape, at-keyword (its name in group 1).
  const TOKEN =
    /\/\*[\s\S]*?(?:\*\/|$)|"(?:[^"\\]|\\[\s\S])*"|'(?:[^'\\]|\\[\s\S])*'|\\(?:[0-9a-fA-F]{1,6}[\t\n\f\r ]?|[^\n\r\f])|@((?:[-\w\u0080-\uFFFF]|\\(?:[0-9a-fA-F]{1,6}[\t\n\f\r ]?|[^\n\r\f]))+)/g;
  const NAME_ESCAPE = /\\(?:([0-9a-fA-F]{1,6})[\t\n\f\r ]?|([^\n\r\f]))/g;

  function decodeEscapes(name) {
    return name.replace(NAME_ESCAPE, (_, hex, other) => {
      if (hex === undefined) return other;
      const value = parseInt(hex, 16);
      return value === 0 || value > 0x10ffff ? "\uFFFD" : String.fromCodePoint(value);
    });
  }

  // A constructable sheet drops import rules silently, so CSS with one has to stay a style element.
  function containsImport(css) {
    for (const match of css.matchAll(TOKEN)) {
      if (match[1] !== undefined && decodeEscapes(match[1]).toLowerCase() === "import") return true;
    }
    return false;
  }

  function isAdopted(sheet) {
    try {
      return Array.prototype.includes.call(document.adoptedStyleSheets, sheet);
    } catch (_) {
      return false;
    }
  }

  function adoptSheet(css) {
    if (typeof CSSStyleSheet !== "function" || !("adoptedStyleSheets" in document)) return null;
    if (containsImport(css)) return null;
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(css);
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
    return isAdopted(sheet) ? sheet : null;
  }

  window.__KELO_INJECT_STYLE__ = function (css, id) {
    const text = css == null ? "" : String(css);
    const hasId = id != null && id !== "";
    if (hasId) {
      const existing = document.getElementById(id);
      if (existing) return existing;
      if (adoptedById.has(id)) {
        const sheet = adoptedById.get(id);
        if (isAdopted(sheet)) return sheet;
        adoptedById.delete(id);
      }
    }

    const style = document.createElement("style");
    if (hasId) style.id = id;
    style.textContent = text;
    const parent = document.head || document.body || document.documentElement;
    if (parent) parent.appendChild(style);
    // Accepted: the element keeps the document's cascade order, imports included.
    if (style.sheet) return style;

    try {
      const sheet = adoptSheet(text);
      if (!sheet) return style;
      if (hasId) adoptedById.set(id, sheet);
      style.remove();
      return sheet;
    } catch (_) {
      return style;
    }
  };
})();
