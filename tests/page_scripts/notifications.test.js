// The page's Notification and Badging interfaces: system notifications and the dock badge through the bridge.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM } = require("jsdom");

const { runModules } = require("./page_modules");

const SHOWN = { nativeClick: true, suppressed: false };
const PLAIN = { nativeClick: false, suppressed: false };
const SUPPRESSED = { nativeClick: false, suppressed: true };

// The page with the event module run at document start. The fake bridge records every call and answers
// send_notification with `outcome`, or leaves it open when `outcome` is "later" (page.answer settles it);
// other commands answer null, or reject when named in `refuse`. The clock and the document's focus are the test's.
function openPage({ outcome = SHOWN, focused = true, refuse = [], bridge = true, brokenEventTarget = false,
                   parsed = true } = {}) {
  const dom = new JSDOM("<!doctype html><html><head></head><body><p>page</p></body></html>", {
    runScripts: "outside-only", url: "https://app.example.com/inbox/today",
  });
  const { window } = dom;
  const page = { window, calls: [], waiting: [], now: 1_700_000_000_000, focused, errors: [] };
  window.Date.now = () => page.now;
  window.document.hasFocus = () => page.focused;
  window.console.error = (...args) => page.errors.push(args);
  if (brokenEventTarget) {
    // As in Safari before 14: the interface exists but cannot be constructed.
    const Original = window.EventTarget;
    const Broken = function EventTarget() { throw new window.TypeError("Illegal constructor"); };
    Broken.prototype = Original.prototype;
    window.EventTarget = Broken;
  }
  if (bridge) {
    window.__KELO__ = {
      invoke(command, args) {
        page.calls.push([command, args]);
        if (refuse.includes(command)) return Promise.reject("Command " + command + " failed");
        if (command !== "send_notification") return Promise.resolve(null);
        if (outcome !== "later") return Promise.resolve(outcome);
        return new Promise((resolve, reject) => page.waiting.push({ id: args.params.id, resolve, reject }));
      },
    };
  }
  runModules(dom, "shared_functions", "notification_bridge");
  // The delivery comes once the page has parsed: with `parsed` false, when the test calls page.parsed().
  page.parsed = () => runModules(dom, "notification_delivery");
  if (parsed) page.parsed();
  page.answer = async (id, value, rejected = false) => {
    const index = page.waiting.findIndex((call) => call.id === id);
    const [call] = page.waiting.splice(index, 1);
    (rejected ? call.reject : call.resolve)(value);
    await settle();
  };
  page.commands = () => page.calls.map(([command, args]) => command + (args && "id" in args ? " " + args.id : ""));
  page.badge = () => page.calls.filter(([command]) => /dock_badge/.test(command)).map(([command, args]) =>
    args === undefined ? command : command + " " + JSON.stringify(args));
  page.raise = (title, options) => {
    const notification = new window.Notification(title, options);
    notification.events = [];
    for (const type of ["show", "click", "close", "error"]) {
      notification.addEventListener(type, (event) => notification.events.push(type));
    }
    return notification;
  };
  page.focusWindow = () => window.dispatchEvent(new window.Event("focus"));
  page.click = () => window.document.querySelector("p").dispatchEvent(new window.MouseEvent("click", { bubbles: true }));
  page.key = () => window.document.body.dispatchEvent(new window.KeyboardEvent("keydown", { bubbles: true, key: "a" }));
  return page;
}

// Lets answers reach the module and zero-delay timers run.
const settle = () => new Promise((resolve) => setTimeout(resolve, 5));

const sentParams = (page) => page.calls.filter(([command]) => command === "send_notification").map(([, args]) => args.params);

test("the replacements are in place at document start, and only with a bridge", () => {
  const page = openPage();
  assert.equal(page.window.Notification.name, "KeloNotification");
  assert.equal(typeof page.window.navigator.setAppBadge, "function");
  assert.equal(typeof page.window.navigator.clearAppBadge, "function");
  assert.equal(typeof page.window.__keloNotificationClick, "function");
  // The page may replace them.
  page.window.Notification = null;
  assert.equal(page.window.Notification, null);

  const bare = openPage({ bridge: false });
  assert.equal(bare.window.Notification, undefined);
  assert.equal(bare.window.navigator.setAppBadge, undefined);
  assert.equal(bare.window.__keloNotificationClick, undefined);
});

test("what the page asks before it has parsed waits for the delivery, and then goes in order", async () => {
  const page = openPage({ parsed: false, focused: false });
  const { navigator } = page.window;
  const first = page.raise("Early", { tag: "t" });
  first.onshow = () => first.events.push("onshow");
  assert.equal(first.title, "Early");
  const replaced = page.raise("Later", { tag: "t" });
  const badge = navigator.setAppBadge(3);
  const refused = navigator.setAppBadge("x");
  page.window.__keloNotificationClick(first._id);  // no click can be for it yet
  await settle();
  assert.deepEqual(page.calls, [], "nothing is sent before the delivery is there");

  page.parsed();
  assert.equal(await badge, undefined);
  await assert.rejects(refused, /finite number/);
  await settle();
  // The replaced one is withdrawn at once and again at its answer, as any closed before its answer.
  assert.deepEqual(page.commands(), ["send_notification", "close_notification " + first._id, "send_notification",
                                     "set_dock_badge", "close_notification " + first._id]);
  assert.deepEqual(sentParams(page).map((params) => params.title), ["Early", "Later"]);
  assert.deepEqual(first.events, ["close"], "replaced before its answer: never shown");
  assert.deepEqual(replaced.events, ["show"]);
  page.window.__keloNotificationClick(replaced._id);
  assert.deepEqual(replaced.events, ["show", "click"]);
});

test("the first notification sends five fields with an id of kelo-1- and up to eight base-36 characters", () => {
  const page = openPage();
  page.raise("Hello");
  page.raise("Again");
  const [first, second] = sentParams(page);
  assert.deepEqual(Object.keys(first).sort(), ["body", "icon", "id", "silent", "title"]);
  assert.deepEqual({ ...first, id: "" }, { id: "", title: "Hello", body: "", icon: "", silent: false });
  assert.match(first.id, /^kelo-1-[0-9a-z]{0,8}$/);
  assert.match(second.id, /^kelo-2-[0-9a-z]{0,8}$/);
});

test("the constructor fills the fields from title and options, with their defaults", () => {
  const page = openPage();
  const now = page.now;
  const cases = [
    // [title, options, expected fields]
    [undefined, undefined, { title: "", body: "", tag: "", data: null, dir: "auto", lang: "", silent: false,
      requireInteraction: false, timestamp: now, icon: "" }],
    [42, null, { title: "42", body: "", data: null }],
    ["t", { body: null, tag: undefined, data: 0, dir: "rtl", lang: "de", silent: true, requireInteraction: true,
      timestamp: 5 }, { body: "", tag: "", data: 0, dir: "rtl", lang: "de", silent: true, requireInteraction: true,
      timestamp: 5 }],
  ];
  for (const [title, options, expected] of cases) {
    const notification = new page.window.Notification(title, options);
    for (const [field, value] of Object.entries(expected)) {
      assert.equal(notification[field], value, `${field} of ${JSON.stringify([title, options])}`);
    }
    assert.deepEqual(Object.keys(notification).filter((key) => key.startsWith("_")), []);
  }
});

test("an icon path from the site root is made absolute; other icons go as given", () => {
  const cases = [
    ["/img/a.png", "https://app.example.com/img/a.png"],
    ["a.png", "a.png"],
    ["https://cdn.example.net/i.png", "https://cdn.example.net/i.png"],
    ["", ""],
    [undefined, ""],
  ];
  for (const [icon, sent] of cases) {
    const page = openPage();
    page.raise("t", { icon });
    assert.equal(sentParams(page)[0].icon, sent, String(icon));
  }
});

test("handler properties hold one function each and events target the notification", async () => {
  for (const brokenEventTarget of [false, true]) {
    const page = openPage({ brokenEventTarget });
    const notification = page.raise("t");
    const heard = [];
    const first = (event) => heard.push(["first", event.type, event.target === notification, event.bubbles]);
    const second = (event) => heard.push(["second", event.type, event.target === notification, event.bubbles]);
    assert.equal(notification.onclick, null);
    notification.onclick = first;
    notification.onclick = second;
    assert.equal(notification.onclick, second);
    notification.onshow = first;
    await settle();
    page.window.__keloNotificationClick(notification._id);
    notification.onclick = "not a function";
    assert.equal(notification.onclick, null);
    page.window.__keloNotificationClick(notification._id);
    const label = brokenEventTarget ? "constructor that throws" : "EventTarget";
    assert.deepEqual(heard, [["first", "show", true, false], ["second", "click", true, false]], label);
    assert.ok(notification instanceof page.window.Notification, label);
    assert.ok(notification instanceof page.window.EventTarget, label);
  }
});

test("native clicks reach a live notification any number of times and nothing else", async () => {
  const page = openPage();
  const kept = page.raise("kept");
  const closed = page.raise("closed");
  await settle();
  closed.close();
  page.window.__keloNotificationClick(kept._id);
  page.window.__keloNotificationClick(kept._id);
  page.window.__keloNotificationClick(closed._id);
  page.window.__keloNotificationClick("kelo-99-unknown");
  await settle();
  assert.deepEqual(kept.events, ["show", "click", "click"]);
  assert.deepEqual(closed.events, ["show", "close"]);
});

test("a second notification with the same tag closes the first before it is sent", async () => {
  const page = openPage();
  const first = page.raise("one", { tag: "chat" });
  const other = page.raise("other", { tag: "mail" });
  const second = page.raise("two", { tag: "chat" });
  assert.deepEqual(page.commands(), ["send_notification", "send_notification", "close_notification " + first._id,
    "send_notification"]);
  // The close event waits for a timer.
  assert.deepEqual(first.events, []);
  await settle();
  assert.deepEqual(first.events, ["close"]);
  assert.deepEqual(second.events, ["show"]);
  assert.deepEqual(other.events, ["show"]);
  page.window.__keloNotificationClick(first._id);
  await settle();
  assert.deepEqual(first.events, ["close"]);
});

test("the 201st live notification closes the oldest", async () => {
  const page = openPage();
  const all = Array.from({ length: 201 }, (_, index) => page.raise("n" + index));
  assert.deepEqual(page.commands().filter((command) => command.startsWith("close")), ["close_notification " + all[0]._id]);
  await settle();
  assert.deepEqual(all[0].events, ["close"]);
  page.window.__keloNotificationClick(all[1]._id);
  assert.deepEqual(all[1].events, ["show", "click"]);
});

test("closing before the send answer withdraws again when the answer comes, and shows nothing", async () => {
  const page = openPage({ outcome: "later" });
  const notification = page.raise("t");
  notification.close();
  notification.close();
  await page.answer(notification._id, SHOWN);
  const id = notification._id;
  assert.deepEqual(page.commands(), ["send_notification", "close_notification " + id, "close_notification " + id]);
  assert.deepEqual(notification.events, ["close"]);
  assert.deepEqual(page.badge(), []);
});

test("a refused withdrawal is logged and the notification is closed anyway", async () => {
  const page = openPage({ refuse: ["close_notification"] });
  const notification = page.raise("t");
  await settle();
  notification.close();
  await settle();
  assert.deepEqual(notification.events, ["show", "close"]);
  assert.deepEqual(page.errors, [["[Kelo] Failed to withdraw notification:", "Command close_notification failed"]]);
});

test("a refused send fires error, forgets the notification and leaves the badge alone", async () => {
  const page = openPage({ refuse: ["send_notification"] });
  const notification = page.raise("t");
  await settle();
  notification.close();
  page.window.__keloNotificationClick(notification._id);
  await settle();
  assert.deepEqual(notification.events, ["error"]);
  assert.deepEqual(page.commands(), ["send_notification"]);

  // Closed before the refusal: closed it stays.
  const later = openPage({ outcome: "later" });
  const closed = later.raise("t");
  closed.close();
  await later.answer(closed._id, "Failed to show notification: no server", true);
  assert.deepEqual(closed.events, ["close"]);
});

test("a window focus counts as a click only for a recent background notification the platform cannot report", async () => {
  const cases = [
    // [case, focused when raised, outcome, between answer and focus, ms until the focus, clicked]
    ["background, focus at once", false, PLAIN, null, 0, true],
    ["background, focus after 60 s", false, PLAIN, null, 60000, true],
    ["background, focus after 61 s", false, PLAIN, null, 61000, false],
    ["raised with focus", true, PLAIN, null, 0, false],
    ["focus cannot be queried", "throws", PLAIN, null, 0, true],
    ["no focus query at all", "absent", PLAIN, null, 0, true],
    ["the platform reports clicks", false, SHOWN, null, 0, false],
    ["a click in the page first", false, PLAIN, "click", 0, false],
    ["a key-down in the page first", false, PLAIN, "key", 0, false],
  ];
  for (const [name, focused, outcome, between, elapsed, clicked] of cases) {
    const page = openPage({ outcome });
    if (focused === "throws") page.window.document.hasFocus = () => { throw new Error("no focus"); };
    else if (focused === "absent") page.window.document.hasFocus = undefined;
    else page.focused = focused;
    const notification = page.raise("t");
    await settle();
    if (between) page[between]();
    page.now += elapsed;
    page.focusWindow();
    page.focusWindow();
    assert.deepEqual(notification.events, clicked ? ["show", "click"] : ["show"], name);
  }
});

test("only the latest notification can take a focus click, and an interaction before its answer rules it out", async () => {
  const page = openPage({ outcome: "later", focused: false });
  const older = page.raise("older");
  const newer = page.raise("newer");
  await page.answer(newer._id, PLAIN);
  await page.answer(older._id, PLAIN);
  page.focusWindow();
  assert.deepEqual([older.events, newer.events], [["show"], ["show", "click"]]);

  // A newer notification, even one raised with focus, cancels the candidate at once.
  const candidate = page.raise("candidate");
  await page.answer(candidate._id, PLAIN);
  page.focused = true;
  page.raise("in view");
  page.focusWindow();
  assert.deepEqual(candidate.events, ["show"]);

  page.focused = false;
  const seen = page.raise("seen");
  page.click();
  await page.answer(seen._id, PLAIN);
  page.focusWindow();
  assert.deepEqual(seen.events, ["show"]);
});

test("notifications the user has not seen raise the badge, and the next click or key clears it once", async () => {
  const page = openPage({ outcome: "later" });
  const seen = page.raise("seen");
  page.key();
  await page.answer(seen._id, SHOWN);
  assert.deepEqual(seen.events, ["show"]);
  assert.deepEqual(page.badge(), []);

  for (const notification of [page.raise("a"), page.raise("b")]) await page.answer(notification._id, SHOWN);
  page.click();
  page.key();
  assert.deepEqual(page.badge(), ["increment_dock_badge", "increment_dock_badge", "clear_dock_badge"]);
});

test("a suppressed copy shows nothing and counts nothing, yet the next interaction clears the shared badge", async () => {
  const page = openPage({ outcome: SUPPRESSED });
  const notification = page.raise("t");
  await settle();
  page.window.__keloNotificationClick(notification._id);
  notification.close();
  await settle();
  assert.deepEqual(notification.events, []);
  page.click();
  assert.deepEqual(page.commands(), ["send_notification", "clear_dock_badge"]);
});

test("setAppBadge normalises the count", async () => {
  const cases = [
    // [argument, badge command, or the rejection message]
    [5, 'set_dock_badge {"count":5}'],
    [3.9, 'set_dock_badge {"count":3}'],
    [123456, 'set_dock_badge {"count":99999}'],
    [0, "clear_dock_badge"],
    [0.5, "clear_dock_badge"],
    [-2, "clear_dock_badge"],
    [undefined, 'set_dock_badge_label {"label":"\u2022"}'],
    ["3", TypeError],
    [NaN, TypeError],
    [Infinity, TypeError],
    [null, TypeError],
  ];
  for (const [count, expected] of cases) {
    const page = openPage();
    const result = count === undefined ? page.window.navigator.setAppBadge() : page.window.navigator.setAppBadge(count);
    if (expected === TypeError) {
      await assert.rejects(result, (error) => error.name === "TypeError" &&
        error.message === "Badge count must be a finite number.", String(count));
      assert.deepEqual(page.badge(), [], String(count));
    } else {
      assert.equal(await result, undefined);
      assert.deepEqual(page.badge(), [expected], String(count));
    }
  }
});

test("a badge the page sets turns automatic counting off until the page clears it", async () => {
  for (const set of [(navigator) => navigator.setAppBadge(5), (navigator) => navigator.setAppBadge()]) {
    const page = openPage();
    await set(page.window.navigator);
    page.raise("t");
    await settle();
    page.click();
    assert.equal(page.badge().length, 1, "the page's badge only");

    await page.window.navigator.clearAppBadge();
    page.raise("t");
    await settle();
    page.click();
    assert.deepEqual(page.badge().slice(1), ["clear_dock_badge", "increment_dock_badge", "clear_dock_badge"]);
  }
  // Setting 0 also hands the badge back.
  const page = openPage();
  await page.window.navigator.setAppBadge(2);
  await page.window.navigator.setAppBadge(0);
  page.raise("t");
  await settle();
  assert.deepEqual(page.badge().slice(-1), ["increment_dock_badge"]);
});

test("refused badge commands still resolve the page's promises", async () => {
  const page = openPage({ refuse: ["set_dock_badge", "set_dock_badge_label", "clear_dock_badge"] });
  const { navigator } = page.window;
  assert.deepEqual(await Promise.all([navigator.setAppBadge(4), navigator.setAppBadge(), navigator.setAppBadge(0),
    navigator.clearAppBadge()]), [undefined, undefined, undefined, undefined]);
});

test("permission reads granted, takes what the page assigns, and never stops a notification", async () => {
  const page = openPage();
  const { Notification } = page.window;
  assert.equal(Notification.permission, "granted");
  Notification.permission = "denied";
  const heard = [];
  const answer = Notification.requestPermission((value) => heard.push(value));
  assert.deepEqual(heard, ["denied"]);
  assert.equal(await answer, "denied");
  assert.equal(await Notification.requestPermission(), "denied");
  page.raise("still sent");
  assert.equal(sentParams(page).length, 1);
});
