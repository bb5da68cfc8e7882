// Find panel: top frame, once the document is parsed, only for windows with enable_find. The web view has no find bar.
(function () {
  if (window.__KELO_FIND_SCRIPT__) return;
  window.__KELO_FIND_SCRIPT__ = true;

  const PANEL_ID = "kelo-find-panel";
  const STYLE_ID = "kelo-find-style";
  const MARK_ATTR = "data-kelo-find";
  const ACTIVE_ATTR = "data-kelo-find-active";
  const MATCH_HIGHLIGHT = "kelo-find-match";
  const ACTIVE_HIGHLIGHT = "kelo-find-active";
  const MAX_MATCHES = 1000;
  const SEARCH_DEBOUNCE_MS = 120;
  const SKIPPED_TAGS = new Set(["script", "style", "noscript", "input", "textarea", "select", "option"]);

  const FONT = '-apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif';
  const PANEL = "#" + PANEL_ID;
  // ::highlight() gets rules of its own: an engine without it would drop a whole selector list naming it.
  const PANEL_CSS = `
${PANEL} { position: fixed; top: 14px; right: 14px; z-index: 2147483647; display: none; align-items: center;
  gap: 6px; box-sizing: border-box; min-width: 278px; max-width: min(420px, calc(100vw - 28px)); padding: 8px;
  border: 1px solid rgba(0, 0, 0, 0.14); border-radius: 8px; background: rgba(255, 255, 255, 0.96);
  color: #1f2328; box-shadow: 0 10px 26px rgba(0, 0, 0, 0.18); font: 13px/1.4 ${FONT};
  -webkit-backdrop-filter: blur(16px); backdrop-filter: blur(16px); }
${PANEL}[data-visible="true"] { display: flex; }
${PANEL} input { min-width: 0; flex: 1 1 auto; height: 28px; box-sizing: border-box;
  border: 1px solid rgba(0, 0, 0, 0.16); border-radius: 6px; padding: 0 8px; background: #fff; color: #1f2328;
  font: inherit; outline: none; }
${PANEL} input:focus { border-color: #3b82f6; box-shadow: 0 0 0 2px rgba(59, 130, 246, 0.16); }
${PANEL} [data-kelo-find-counter] { flex: 0 0 auto; min-width: 42px; color: #5f6b7a; text-align: center;
  font-size: 12px; white-space: nowrap; }
${PANEL} button { flex: 0 0 auto; width: 28px; height: 28px; border: none; border-radius: 6px;
  background: transparent; color: #30363d; font: 15px/1 ${FONT}; cursor: pointer; }
${PANEL} button:hover { background: rgba(0, 0, 0, 0.08); }
${PANEL} [data-kelo-find-status] { position: absolute; left: 10px; top: calc(100% + 4px); color: #d1242f;
  font-size: 12px; white-space: nowrap; }
::highlight(${MATCH_HIGHLIGHT}) { background-color: rgba(255, 214, 10, 0.58); color: inherit; }
::highlight(${ACTIVE_HIGHLIGHT}) { background-color: rgba(255, 149, 0, 0.9); }
mark[${MARK_ATTR}] { background: rgba(255, 214, 10, 0.58); color: inherit; padding: 0; }
mark[${MARK_ATTR}][${ACTIVE_ATTR}] { background: rgba(255, 149, 0, 0.9); }
@media (prefers-color-scheme: dark) {
  ${PANEL} { border-color: rgba(255, 255, 255, 0.16); background: rgba(31, 35, 40, 0.94); color: #f0f3f6;
    box-shadow: 0 10px 26px rgba(0, 0, 0, 0.36); }
  ${PANEL} input { border-color: rgba(255, 255, 255, 0.18); background: rgba(255, 255, 255, 0.08); color: #f0f3f6; }
  ${PANEL} [data-kelo-find-counter] { color: #b7c0cc; }
  ${PANEL} button { color: #f0f3f6; }
  ${PANEL} button:hover { background: rgba(255, 255, 255, 0.12); }
}
`;

  const config = window.keloConfig && typeof window.keloConfig === "object" ? window.keloConfig : {};
  const enabled = config.enable_find === true;

  // The engine's highlight API, taken now: a site may define a global Highlight or CSS of its own
  // (a class or a var), which a search would otherwise find instead.
  const engineHighlights = (() => {
    try {
      const registry = typeof CSS !== "undefined" && CSS ? CSS.highlights : null;
      if (!registry || typeof Highlight !== "function") return null;
      return { registry, Highlight, set: registry.set, remove: registry.delete };
    } catch (_) {
      return null;
    }
  })();

  let panel = null;
  let input = null;
  let counter = null;
  let status = null;
  let matches = [];
  let activeIndex = -1;
  let query = "";
  let truncated = false;
  let marks = [];
  let observer = null;
  let pendingTimer = null;
  let isOpen = false;

  function snapshot() {
    return { enabled, isOpen, query, matchCount: matches.length, activeIndex, truncated };
  }

  function getFindShortcutAction(event) {
    if (!event || /macintosh|mac os x/i.test(String(navigator.userAgent || ""))) return "";
    if (!event.ctrlKey || event.metaKey || event.altKey) return "";
    const key = String(event.key || "").toLowerCase();
    if (key === "f") return event.shiftKey ? "" : "open";
    if (key === "g") return event.shiftKey ? "previous" : "next";
    return "";
  }

  if (!enabled) {
    window.keloFind = {
      open: snapshot,
      close: snapshot,
      next: snapshot,
      previous: snapshot,
      search: snapshot,
      getState: snapshot,
      getFindShortcutAction: () => "",
    };
    return;
  }

  function setHighlight(name, ranges, priority) {
    const highlight = new engineHighlights.Highlight(...ranges);
    if (priority) highlight.priority = priority;
    engineHighlights.set.call(engineHighlights.registry, name, highlight);
  }

  function removeHighlight(name) {
    engineHighlights.remove.call(engineHighlights.registry, name);
  }

  function injectStyle() {
    if (typeof window.__KELO_INJECT_STYLE__ === "function") {
      window.__KELO_INJECT_STYLE__(PANEL_CSS, STYLE_ID);
      return;
    }
    if (document.getElementById(STYLE_ID)) return;
    const style = document.createElement("style");
    style.id = STYLE_ID;
    style.textContent = PANEL_CSS;
    (document.head || document.body || document.documentElement).appendChild(style);
  }

  function makeButton(label, title, action) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = label;
    button.title = title;
    button.setAttribute("aria-label", title);
    button.addEventListener("click", () => action());
    return button;
  }

  function buildPanel() {
    injectStyle();
    panel = document.createElement("div");
    panel.id = PANEL_ID;
    panel.setAttribute("role", "search");
    panel.setAttribute("aria-label", "Find in page");

    input = document.createElement("input");
    input.type = "search";
    input.setAttribute("autocomplete", "off");
    input.spellcheck = false;
    input.setAttribute("spellcheck", "false");
    input.placeholder = "Find";
    input.setAttribute("aria-label", "Find in page");
    input.addEventListener("input", () => requestSearch(input.value));
    input.addEventListener("keydown", (event) => {
      // Enter also confirms an input method's composition; that one is not a step.
      if (event.isComposing) return;
      if (event.key === "Enter") {
        event.preventDefault();
        event.stopPropagation();
        if (event.shiftKey) previous();
        else next();
      } else if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        close();
      }
    });

    counter = document.createElement("span");
    counter.setAttribute("data-kelo-find-counter", "");
    counter.textContent = "0/0";
    status = document.createElement("span");
    status.setAttribute("data-kelo-find-status", "");

    panel.append(
      input,
      counter,
      makeButton("<", "Find Previous", previous),
      makeButton(">", "Find Next", next),
      makeButton("x", "Close Find", close),
      status,
    );
  }

  function attachPanel() {
    // A page that rebuilds its body drops the panel with it.
    if (panel.isConnected) return;
    const parent = document.body || document.documentElement;
    if (parent) parent.appendChild(panel);
  }

  function isSearchable(node) {
    if (!node.nodeValue) return false;
    for (let element = node.parentElement; element; element = element.parentElement) {
      if (element === panel) return false;
      if (SKIPPED_TAGS.has(String(element.localName).toLowerCase())) return false;
      if (element.isContentEditable === true || element.getAttribute("contenteditable") === "true") return false;
      if (element.hidden === true || element.getAttribute("aria-hidden") === "true") return false;
    }
    return true;
  }

  function collectMatches(text) {
    const found = { matches: [], truncated: false };
    const needle = String(text).toLocaleLowerCase();
    if (!needle || !document.body || typeof document.createTreeWalker !== "function") return found;
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    const step = Math.max(needle.length, 1);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!isSearchable(node)) continue;
      const haystack = node.nodeValue.toLocaleLowerCase();
      for (let at = haystack.indexOf(needle); at !== -1; at = haystack.indexOf(needle, at + step)) {
        const end = at + text.length;
        let range;
        try {
          range = document.createRange();
          // Lower-casing can change a text's length, so the end may lie past the node.
          range.setStart(node, at);
          range.setEnd(node, Math.min(end, node.length));
        } catch (_) {
          continue;
        }
        found.matches.push({ node, start: at, end, range, mark: null });
        if (found.matches.length >= MAX_MATCHES) {
          found.truncated = true;
          return found;
        }
      }
    }
    return found;
  }

  function markAll() {
    const byNode = new Map();
    for (const match of matches) {
      if (!byNode.has(match.node)) byNode.set(match.node, []);
      byNode.get(match.node).push(match);
    }
    for (const group of byNode.values()) {
      // Last first: splitting the node after an offset leaves the earlier offsets where they were.
      for (let i = group.length - 1; i >= 0; i--) {
        const match = group[i];
        try {
          const mark = document.createElement("mark");
          mark.setAttribute(MARK_ATTR, "");
          match.range.surroundContents(mark);
          match.mark = mark;
          marks.push(mark);
        } catch (_) {
          // Some generated text cannot be wrapped; it stays unmarked.
        }
      }
    }
  }

  function showActive() {
    if (engineHighlights) {
      removeHighlight(ACTIVE_HIGHLIGHT);
      const active = matches[activeIndex];
      if (active) setHighlight(ACTIVE_HIGHLIGHT, [active.range], 1);
      return;
    }
    matches.forEach((match, index) => {
      if (!match.mark) return;
      if (index === activeIndex) match.mark.setAttribute(ACTIVE_ATTR, "");
      else match.mark.removeAttribute(ACTIVE_ATTR);
    });
  }

  function highlightAll() {
    if (engineHighlights) {
      setHighlight(MATCH_HIGHLIGHT, matches.map((match) => match.range));
    } else {
      markAll();
    }
    showActive();
  }

  function clearHighlights() {
    if (engineHighlights) {
      removeHighlight(MATCH_HIGHLIGHT);
      removeHighlight(ACTIVE_HIGHLIGHT);
    }
    let found = marks;
    try {
      found = Array.from(document.querySelectorAll("mark[" + MARK_ATTR + "]"));
    } catch (_) {
      // Fall back to the marks this document made.
    }
    // Once per parent: a paragraph with many marks would otherwise be merged over and over.
    const parents = new Set();
    for (const mark of found) {
      const parent = mark.parentNode;
      if (!parent) continue;
      parent.replaceChild(document.createTextNode(mark.textContent), mark);
      parents.add(parent);
    }
    parents.forEach((parent) => parent.normalize());
    marks = [];
  }

  function updateCounter() {
    if (!counter) return;
    const position = activeIndex >= 0 ? activeIndex + 1 : 0;
    counter.textContent = position + "/" + matches.length + (truncated ? "+" : "");
    status.textContent = query && !matches.length ? "No results" : "";
  }

  function scrollToActive() {
    const match = matches[activeIndex];
    if (!match) return;
    const target = match.mark || (match.range.startContainer && match.range.startContainer.parentElement);
    if (target && typeof target.scrollIntoView === "function") {
      target.scrollIntoView({ block: "center", inline: "nearest" });
    }
  }

  function cancelPending() {
    if (pendingTimer !== null) clearTimeout(pendingTimer);
    pendingTimer = null;
  }

  function requestSearch(text) {
    cancelPending();
    pendingTimer = setTimeout(() => {
      pendingTimer = null;
      runSearch(text);
    }, SEARCH_DEBOUNCE_MS);
  }

  function onPageChange(records) {
    if (!isOpen || !query) return;
    if (records.every((record) => panel && panel.contains(record.target))) return;
    requestSearch(query);
  }

  function startObserver() {
    if (typeof MutationObserver !== "function" || !document.body) return;
    if (!observer) observer = new MutationObserver(onPageChange);
    observer.observe(document.body, { childList: true, characterData: true, subtree: true });
  }

  function stopObserver() {
    if (observer) observer.disconnect();
  }

  function runSearch(text) {
    cancelPending();
    if (text !== undefined) query = text == null ? "" : String(text);
    // Our own marks must not read as a page change.
    stopObserver();
    clearHighlights();
    if (!query) {
      matches = [];
      activeIndex = -1;
      truncated = false;
      updateCounter();
    } else {
      const found = collectMatches(query);
      matches = found.matches;
      truncated = found.truncated;
      activeIndex = matches.length ? 0 : -1;
      highlightAll();
      updateCounter();
      scrollToActive();
    }
    if (isOpen) startObserver();
    return snapshot();
  }

  function step(delta) {
    if (!query && input && input.value) runSearch(input.value);
    if (!matches.length) return snapshot();
    activeIndex = (activeIndex + delta + matches.length) % matches.length;
    showActive();
    updateCounter();
    scrollToActive();
    return snapshot();
  }

  function next() {
    return step(1);
  }

  function previous() {
    return step(-1);
  }

  function open() {
    if (!panel) buildPanel();
    attachPanel();
    panel.setAttribute("data-visible", "true");
    isOpen = true;
    startObserver();
    const focusInput = () => {
      input.focus();
      input.select();
    };
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(focusInput);
    else setTimeout(focusInput, 0);
    if (input.value) return runSearch(input.value);
    updateCounter();
    return snapshot();
  }

  function close() {
    cancelPending();
    isOpen = false;
    if (panel) panel.removeAttribute("data-visible");
    clearHighlights();
    stopObserver();
    matches = [];
    activeIndex = -1;
    truncated = false;
    updateCounter();
    return snapshot();
  }

  function search(text) {
    const value = text == null ? "" : String(text);
    if (input) input.value = value;
    return runSearch(value);
  }

  window.keloFind = {
    open,
    close,
    next,
    previous,
    search,
    getState: snapshot,
    getFindShortcutAction,
  };

  // Bubble phase on window: the page's own handlers run first and may keep the key for their own find.
  window.addEventListener("keydown", (event) => {
    if (event.defaultPrevented) return;
    const action = getFindShortcutAction(event);
    if (!action) return;
    event.preventDefault();
    const api = window.keloFind;
    if (api && typeof api[action] === "function") api[action]();
  });
})();
