// Site styles: top frame, at DOMContentLoaded. The root scrollbar goes everywhere; the per-site tweaks load only
// on their own sites, so a site wrapped by a user never inherits rules written for another.
(function (start) {
  // At DOMContentLoaded; at once where the app installs the module, right after it.
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})(function () {
  const CONTENT_STYLE_ID = "kelo-content-style";
  const TOP_STYLE_ID = "kelo-top-padding-style";

  // The root's scrollbar only: the body's stays, for pages whose body is the scroll area. A page that
  // styles every scrollbar gives the body a scrollbar style, which the engine would take for the root's
  // too; a root scrollbar width comes before that.
  const GLOBAL_STYLE =
    "html { scrollbar-width: none !important; } html::-webkit-scrollbar { display: none !important; }";

  const DRAG_STRIP_STYLE = `#kelo-top-dom {
  position: fixed;
  background: transparent;
  top: 0;
  width: 100%;
  height: 20px;
  cursor: grab;
  -webkit-app-region: drag;
  user-select: none;
  -webkit-user-select: none;
  z-index: 99999;
}
#kelo-top-dom:active {
  cursor: grabbing;
  cursor: -webkit-grabbing;
}`;

  // The right column is collapsed; from 1000px its search form comes back at the top right.
  const X_SEARCH = '#react-root [data-testid="sidebarColumn"] form[role="search"]';
  const xSearchForm = (focusedWidth) => `  ${X_SEARCH} {
    visibility: visible;
    position: fixed;
    top: 12px;
    right: 16px;
    left: auto;
    width: 182px;
  }
  ${X_SEARCH} [data-testid="SearchBox_Search_Input"] {
    width: 100%;
  }
  ${X_SEARCH}:focus-within {
    width: ${focusedWidth}px;
    backdrop-filter: blur(12px);
    -webkit-backdrop-filter: blur(12px);
  }`;

  const X_CONTENT = `#react-root [data-testid="placementTracking"] article,
#react-root a[href*="quick_promote_web"] {
  display: none !important;
}
#react-root [data-testid="GrokDrawer"],
#react-root [data-testid="chat-drawer-root"] {
  visibility: hidden !important;
}
#react-root [data-testid="primaryColumn"] > div > div {
  position: relative !important;
}
#react-root [data-testid="sidebarColumn"] {
  visibility: hidden !important;
  width: 0 !important;
  margin: 0 !important;
  padding: 0 !important;
  z-index: 1 !important;
}
#react-root [data-testid="primaryColumn"] [aria-label="Grok"] div:has(> div > div[role="link"]) {
  max-width: 100% !important;
}
@media (min-width: 1000px) {
  #react-root main[role="main"] {
    align-items: center;
    overflow-x: clip;
  }
  #react-root [data-testid="primaryColumn"] {
    width: 700px;
    max-width: 700px;
    margin: 0 auto;
  }
  #react-root [data-testid="primaryColumn"] > div > div:last-child,
  #react-root [data-testid="primaryColumn"] > div > div:last-child * {
    max-width: unset;
  }
  #react-root div[aria-label][role="group"][id^="id__"] {
    margin-right: 81px;
  }
  #react-root header[role="banner"] {
    position: fixed;
    left: 0;
  }
  #react-root header[role="banner"] > div {
    align-items: center;
    padding-top: 0;
    overflow-x: hidden;
  }
  #react-root form[role="search"] > div:first-child {
    background-color: transparent;
  }
  #react-root h1[role="heading"] {
    padding-top: 4px;
  }
  #react-root header[role="banner"] nav[role="navigation"]:hover {
    backdrop-filter: blur(12px);
    -webkit-backdrop-filter: blur(12px);
  }
  #react-root header[role="banner"] nav[role="navigation"] a {
    position: relative;
  }
  #react-root header[role="banner"] nav[role="navigation"] a::before {
    content: "";
    position: absolute;
    top: 0;
    bottom: 0;
    left: 0;
    right: -40px;
  }
  #react-root [data-testid="SideNav_AccountSwitcher_Button"] {
    position: fixed;
    bottom: 18px;
    left: 1px;
  }
  #react-root [data-testid="SideNav_NewTweet_Button"] {
    display: none;
  }
}
@media (min-width: 1000px) and (max-width: 1264px) {
${xSearchForm(280)}
}
@media (min-width: 1265px) {
${xSearchForm(374)}
  /* These two match the page's own inline styles, which only an important declaration overrides. */
  #react-root div[style*="left: -12px"] {
    left: unset !important;
  }
  #react-root div[style="left: -8px; width: 306px;"] {
    left: unset !important;
    width: 374px !important;
  }
  #react-root .searchFilters {
    visibility: visible;
    position: fixed;
    top: 12px;
    right: 16px;
    width: 240px;
  }
  #react-root .searchFilters > div:first-child {
    display: none;
  }
}`;

  // content: every platform; immersive: macOS with a hidden title bar, where the window buttons sit on the page.
  const SITES = [
    {
      hosts: ["chatgpt.com", "chat.openai.com"],
      immersive: "#app-shell-sidebar > div { padding-top: 24px; }",
    },
    { hosts: ["x.com", "twitter.com"], content: X_CONTENT },
    {
      hosts: ["grok.com"],
      immersive: `.flex.w-full.h-full.overflow-hidden { padding-top:20px; }
#grok-app-root [data-sidebar="sidebar"] { padding-top: 24px; }`,
    },
    {
      hosts: ["chat.deepseek.com"],
      immersive: `body:not(.rtl) ._5a20a69 { margin-left: 84px; }
.b8812f16 { padding-top: 16px; }`,
    },
    {
      hosts: ["gemini.google.com"],
      immersive: ".side-nav-menu-button { margin-left: 76px !important; }",
    },
    {
      hosts: ["notion.so", "notion.com"],
      immersive: `#notion-app .notion-sidebar,
#notion-app .notion-topbar {
  padding-top: 20px;
  box-sizing: content-box;
}`,
    },
    {
      hosts: ["excalidraw.com"],
      immersive: "#root > .excalidraw-app> .excalidraw-container .App-menu.App-menu_top { margin-top: 15px; }",
    },
    {
      hosts: ["youtube.com"],
      content: "#masthead-ad { display: none !important; }",
      immersive: `#layout > ytmusic-nav-bar { padding-top: 20px; }
ytd-masthead>#container.style-scope.ytd-masthead { padding-top: 12px; }
#background.ytd-masthead { height: 68px; }`,
    },
    {
      hosts: ["xiaohongshu.com"],
      content: `#app > header > div > div.menu,
#app > div.layout > div.main-container > div.side-bar > li.divider {
  display: none !important;
}
#app > header .right .avatar.logged-in {
  opacity: 0;
  transition: opacity 0.3s;
}
#app > header .right .avatar.logged-in:hover {
  opacity: 1;
}
#global > div.header-container.showSearchBoxOrHeaderFixed > header > div.right > div > div.dropdown-nav {
  display: none;
}`,
      immersive: `#app > div.layout > div.header-container.showSearchBoxOrHeaderFixed > header > a { padding-top:10px; }
#header-area .logoIcon .user-info,
#global > div.header-container > .mask-paper {
  padding-top: 20px;
}`,
    },
    {
      hosts: ["wx.qq.com", "wx2.qq.com"],
      content: `.download_entry,
.lang,
.copyright {
  display: none !important;
}
.panel.give_me .nav_view { top: 164px !important; }`,
      immersive: ".main > div > div.panel.give_me > div.header { padding-top: 30px; }",
    },
    {
      hosts: ["v.flomoapp.com"],
      content: "#page #footer-wrapper { display: none !important; }",
    },
    {
      hosts: ["qwerty.kaiyi.cool"],
      content: "#root > main > footer.justify-center.ease-in { visibility: hidden !important; }",
    },
    {
      hosts: ["sidebar-site.example", "sidebar-site.test"],
      content:
        "#root > div > div.fixed.top-0.left-0.w-64.h-screen.p-10.pb-0.flex.flex-col.justify-between > div > " +
        "div.space-y-4 > a:nth-child(3) { display: none !important; }",
    },
  ];

  function appliesTo(host, site) {
    return site.hosts.some((name) => host === name || host.endsWith("." + name));
  }

  function inject(css, id) {
    if (typeof window.__KELO_INJECT_STYLE__ === "function") {
      window.__KELO_INJECT_STYLE__(css, id);
      return;
    }
    const style = document.createElement("style");
    style.id = id;
    style.textContent = css;
    (document.head || document.documentElement).appendChild(style);
  }

  const host = String(location.hostname || "").toLowerCase();
  const sites = SITES.filter((site) => appliesTo(host, site));

  inject([GLOBAL_STYLE, ...sites.map((site) => site.content || "")].join("\n"), CONTENT_STYLE_ID);

  if (typeof hasImmersiveHeader === "function" && hasImmersiveHeader()) {
    // Only macOS puts its window buttons over the page; elsewhere the page just needs something to drag by.
    const mac = /mac/i.test(navigator.userAgent || "");
    const top = mac ? [...sites.map((site) => site.immersive || ""), DRAG_STRIP_STYLE] : [DRAG_STRIP_STYLE];
    inject(top.join("\n"), TOP_STYLE_ID);
  }
});
