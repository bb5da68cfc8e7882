// keloToast: defined at DOMContentLoaded, a fixed box at the bottom right, timed removal, optional action.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { JSDOM } = require("jsdom");

const { runModules } = require("./page_modules");

// The page with the toast module run at document start, a clock under the test's control, and the
// commands that reached the bridge.
async function openPage({ bridge = "answers" } = {}) {
  const dom = new JSDOM("<!doctype html><html><head></head><body><p>page</p></body></html>", {
    runScripts: "outside-only", url: "https://app.example.com/",
  });
  const { window } = dom;
  const clock = { now: 0, timers: [] };
  window.setTimeout = (callback, delay) => { clock.timers.push({ at: clock.now + delay, callback }); };
  clock.advanceTo = (time) => {
    for (;;) {
      clock.timers.sort((a, b) => a.at - b.at);
      if (!clock.timers.length || clock.timers[0].at > time) break;
      const timer = clock.timers.shift();
      clock.now = timer.at;
      timer.callback();
    }
    clock.now = time;
  };
  const invoked = [];
  if (bridge === "answers" || bridge === "refuses") {
    window.__KELO__ = {
      invoke(command, args) {
        invoked.push([command, args]);
        return bridge === "answers" ? Promise.resolve(null) : Promise.reject("Command reveal_download not allowed");
      },
    };
  } else if (bridge === "throws") {
    window.__KELO__ = { invoke() { throw new Error("bridge gone"); } };
  }
  runModules(dom, "toast");
  const before = typeof window.keloToast;
  await new Promise((resolve) => window.document.addEventListener("DOMContentLoaded", resolve));
  return { window, clock, invoked, before };
}

const toasts = (window) => [...window.document.body.children].filter((element) => element.tagName === "DIV");

test("keloToast exists from DOMContentLoaded on and shows the message as HTML at the bottom right", async () => {
  const { window, before } = await openPage();
  assert.equal(before, "undefined");
  window.keloToast('Saved <b>report.pdf</b>');
  const [box] = toasts(window);
  assert.equal(box.parentNode, window.document.body);
  assert.equal(box.querySelector("b").textContent, "report.pdf");
  const style = box.style;
  const expected = {
    position: "fixed", bottom: "24px", right: "28px", zIndex: "999999", height: "32px", lineHeight: "32px",
    minWidth: "80px", maxWidth: "60%", padding: "0px 12px", borderRadius: "8px", textAlign: "center",
    color: "rgb(255, 255, 255)", backgroundColor: "rgba(0, 0, 0, 0.8)", fontSize: "13px", cursor: "",
  };
  for (const [property, value] of Object.entries(expected)) assert.equal(style[property], value, property);
});

test("a toast shows for 3 s, fades for 0.5 s and goes; with an action 6 s and 0.5 s", async () => {
  for (const [action, shown] of [[undefined, 3000], ["reveal_download", 6000]]) {
    const { window, clock } = await openPage();
    window.keloToast("Downloading", action);
    const [box] = toasts(window);
    clock.advanceTo(shown - 1);
    assert.equal(box.isConnected, true, `${action} before the fade`);
    assert.equal(box.style.opacity, "", `${action} before the fade`);
    clock.advanceTo(shown);
    assert.equal(box.style.opacity, "0");
    assert.match(box.style.transition, /^(?=.*transform 0\.5s ease-in)(?=.*opacity 0\.5s ease-in)/);
    clock.advanceTo(shown + 499);
    assert.equal(box.isConnected, true, `${action} while fading`);
    clock.advanceTo(shown + 500);
    assert.equal(box.isConnected, false, `${action} after the fade`);
  }
});

test("each click on a toast with an action invokes that command, and the toast stays", async () => {
  const { window, invoked } = await openPage();
  window.keloToast("Saved, click to show", "reveal_download");
  const [box] = toasts(window);
  assert.equal(box.style.cursor, "pointer");
  box.click();
  box.click();
  assert.deepEqual(invoked.map(([command]) => command), ["reveal_download", "reveal_download"]);
  assert.equal(JSON.stringify(invoked[0][1]), "{}");
  assert.equal(box.isConnected, true);
});

test("a toast without an action invokes nothing when clicked", async () => {
  const { window, invoked } = await openPage();
  window.keloToast("Download started");
  toasts(window)[0].click();
  assert.deepEqual(invoked, []);
});

test("a refused, throwing or missing bridge leaves the click harmless", async () => {
  for (const bridge of ["refuses", "throws", "absent"]) {
    const { window } = await openPage({ bridge });
    const errors = [];
    window.addEventListener("error", (event) => errors.push(event.error));
    window.keloToast("Saved", "reveal_download");
    toasts(window)[0].click();
    await new Promise((resolve) => setImmediate(resolve));
    assert.deepEqual(errors, [], bridge);
  }
});

test("two toasts raised together are both shown and each goes on its own timer", async () => {
  const { window, clock } = await openPage();
  window.keloToast("First");
  window.keloToast("Second, click to show", "reveal_download");
  const [first, second] = toasts(window);
  assert.equal(toasts(window).length, 2);
  assert.equal(first.style.bottom, second.style.bottom);
  assert.equal(first.style.right, second.style.right);
  clock.advanceTo(3500);
  assert.deepEqual(toasts(window), [second]);
  clock.advanceTo(6500);
  assert.deepEqual(toasts(window), []);
});
