// Download links: which addresses are files to save, the names they get, and how a download is started.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM, VirtualConsole } = require("jsdom");

const { runModules } = require("./page_modules");

const settle = () => new Promise((resolve) => setImmediate(resolve));
const TIMESTAMP = /^image-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z\./;

// The page with the download module; `answer` is how the bridge answers download_file: "ok", a rejection text,
// or null for no bridge. `page.events` records bridge calls, native downloads (the hidden anchor's click) and
// notifications.
function openPage({ answer = "ok", language = "en-US", url = "https://app.example.com/page", permission = "granted" } = {}) {
  const virtualConsole = new VirtualConsole();
  const page = { events: [], errors: [] };
  virtualConsole.on("error", (...args) => page.errors.push(args.map(String).join(" ")));
  const dom = new JSDOM("<!doctype html><html><body></body></html>", { runScripts: "outside-only", url, virtualConsole });
  const { window } = dom;
  page.window = window;
  Object.defineProperty(window.navigator, "language", { value: language });
  if (answer !== null) {
    window.__KELO__ = {
      invoke(command, args) {
        page.events.push(`${command} ${JSON.stringify(args.params)}`);
        return answer === "ok" ? Promise.resolve(null) : Promise.reject(answer);
      },
    };
  }
  window.Notification = function (title, options) {
    page.events.push(`notification ${title}: ${options.body}`);
  };
  window.Notification.permission = permission;
  window.HTMLAnchorElement.prototype.click = function () {
    page.events.push(`native ${this.href} ${this.download} ${this.style.display}`);
  };
  runModules(dom, "shared_functions", "download_links");
  page.modules = window[Symbol.for("kelo.modules")];
  return page;
}

test("which addresses are files to download", () => {
  const { window } = openPage();
  const cases = [
    ["https://x.example/files/Report.PDF", true],
    ["https://x.example/a.png", false],
    ["https://x.example/a.png?download", false],  // media stays media, whatever the query says
    ["https://x.example/download/latest", false],  // a route, until the server says otherwise
    ["https://x.example/app/download/linux", false],
    ["https://x.example/downloads/latest", false],
    ["https://x.example/report.json", false],
    ["https://x.example/report.json?download=1", false],
    ["https://x.example/report.json?attachment", false],
    ["https://x.example/report.pdf?download=1", true],
    ["https://x.example/docs.old/readme", false],  // the extension is "old/readme"
    ["https://x.example/app.tar.gz#x", true],
    ["https://x.example/setup.EXE?v=2", true],
    ["https://x.example/", false],
    ["not a url", false],
  ];
  for (const [url, downloadable] of cases) assert.equal(window.isDownloadableFile(url), downloadable, url);
  assert.equal(window.getExtension("https://x.example/docs.old/readme"), "old/readme");
  assert.equal(window.getExtension("https://x.example/a.B?c.d"), "b");
  assert.equal(window.isPreviewableMedia("https://x.example/v.MP4"), true);
});

test("file names from addresses", () => {
  const { window } = openPage();
  const cases = [
    ["https://x.example/a/caf%C3%A9.txt", "café.txt"],
    ["https://x.example/a/a%2Fb.txt", "a%2Fb.txt"],  // decoded it would hold a path separator
    ["https://x.example/a/%E0%A4.txt", "%E0%A4.txt"],  // a malformed escape
    ["https://x.example/a/q%3F.txt", "q%3F.txt"],  // a character Windows refuses
    ["https://x.example/a/x%E2%80%8By.txt", "x%E2%80%8By.txt"],  // a format character
    ["https://x.example/a/Q3%20report.pdf", "Q3 report.pdf"],
  ];
  for (const [url, name] of cases) assert.equal(window.getFilenameFromUrl(url), name, url);
  const generated = [
    ["https://x.example/export?download=1", ".png"],
    ["https://x.example/photo/jpeg-view", ".jpg"],
    ["https://x.example/render?format=webp", ".webp"],
    ["data:image/svg+xml;base64,PHN2Zz4=", ".svg"],
    ["data:image/jpeg;base64,/9j/", ".jpg"],
    ["data:image/png,abc", ".png"],
    ["not a url", ".png"],
  ];
  for (const [url, extension] of generated) {
    const name = window.getFilenameFromUrl(url);
    assert.match(name, TIMESTAMP, url);
    assert.ok(name.endsWith(extension), `${url}: ${name}`);
  }
});

test("a download goes to the native engine with the page's details", async () => {
  const page = openPage({ language: "zh-CN" });
  await page.modules.downloadFile("https://cdn.example.net/r.pdf", "r.pdf");
  assert.deepEqual(page.events, [
    'download_file {"url":"https://cdn.example.net/r.pdf","filename":"r.pdf","language":"zh-CN",' +
      `"user_agent":${JSON.stringify(page.window.navigator.userAgent)},"page_url":"https://app.example.com/page"}`,
  ]);
});

test("a refused download_file, or no bridge, still saves the file through the web view", async () => {
  for (const answer of ["Command download_file not allowed by ACL", "download_file not allowed on this page", null]) {
    const page = openPage({ answer });
    await page.modules.downloadFile("https://app.example.com/r.pdf", "r.pdf");
    assert.equal(page.events.at(-1), "native https://app.example.com/r.pdf r.pdf none", String(answer));
    assert.equal(page.window.document.querySelectorAll("a").length, 0, "the anchor is gone again");
  }
});

test("any other failure is reported to the user, as a notification where they are allowed", async () => {
  const english = openPage({ answer: "Download failed with HTTP status 404 Not Found" });
  await english.modules.downloadFile("https://app.example.com/r.pdf", "r.pdf");
  assert.equal(english.events.at(-1), "notification Download Error: Download failed: r.pdf");
  const chinese = openPage({ answer: "boom", language: "zh-TW" });
  await chinese.modules.downloadFile("https://app.example.com/r.pdf", "r.pdf");
  assert.equal(chinese.events.at(-1), "notification 下载错误: 下载失败: r.pdf");
  const denied = openPage({ answer: "boom", permission: "denied" });
  await denied.modules.downloadFile("https://app.example.com/r.pdf", "r.pdf");
  assert.equal(denied.events.length, 1);
  assert.ok(denied.errors.some((line) => line.includes("Download failed: r.pdf")));
});

test("keloNativeDownloads sends same-origin and blob/data addresses to the web view, never cross-origin ones", async () => {
  const page = openPage();
  page.window.keloNativeDownloads = true;
  await page.modules.downloadFile("/files/a.zip", "a.zip");
  await page.modules.downloadFile("blob:https://app.example.com/1", "b.bin");
  await page.modules.downloadFile("https://cdn.example.net/c.zip", "c.zip");
  await settle();
  assert.deepEqual(page.events.map((event) => event.split(" ")[0]), ["native", "native", "download_file"]);
  assert.ok(page.events[0].startsWith("native https://app.example.com/files/a.zip a.zip"));
  assert.ok(page.events[1].startsWith("native blob:https://app.example.com/1 b.bin"));
});
