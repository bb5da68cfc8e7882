// Notification delivery: top frame, once the page has parsed. Sends the page's notifications through the bridge,
// withdraws them, routes their clicks, and keeps the badge; the page's side (notification_bridge.js) hands it
// what the page asked for before it came.
(function () {
  "use strict";
  if (window.top !== window) return;
  const bridge = window.__KELO__;
  const modules = window[Symbol.for("kelo.modules")];
  if (!bridge || typeof bridge.invoke !== "function" || !modules || !modules.notifications) return;

  const MAX_TRACKED_NOTIFICATIONS = 200;
  const FOCUS_CLICK_WINDOW_MS = 60000;
  const DOT_LABEL = "\u2022";

  // As they were at document start, before the page's own scripts could replace them.
  const NativePromise = modules.taken.Promise;
  const NativeEvent = modules.taken.Event;
  const dispatch = modules.taken.dispatchEvent;

  const live = new Map();
  let sequence = 0;
  let interactions = 0;
  let focusClick = null;
  let pageManaged = false;
  let autoBadge = false;

  function invoke(command, args) {
    try {
      return NativePromise.resolve(bridge.invoke(command, args));
    } catch (error) {
      return NativePromise.reject(error);
    }
  }

  function ignore() {}

  function withdraw(id) {
    invoke("close_notification", { id }).catch(function (error) {
      console.error("[Kelo] Failed to withdraw notification:", error);
    });
  }

  function fire(target, type) {
    dispatch.call(target, new NativeEvent(type));
  }

  function newId(number) {
    const digits = Math.random().toString(36).split(".")[1] || "";
    return "kelo-" + number + "-" + digits.slice(0, 8);
  }

  function forget(notification) {
    if (live.get(notification._id) === notification) live.delete(notification._id);
    if (focusClick && focusClick.id === notification._id) focusClick = null;
  }

  function incrementBadge() {
    if (pageManaged) return;
    autoBadge = true;
    invoke("increment_dock_badge").catch(ignore);
  }

  function close(notification) {
    if (live.get(notification._id) !== notification) return;
    forget(notification);
    withdraw(notification._id);
    // Events are tasks: a synchronous close handler could raise a same-tag notification mid-replacement.
    setTimeout(() => fire(notification, "close"), 0);
  }

  function routeClick(id) {
    const notification = live.get(String(id));
    if (!notification) return;
    focusClick = null;
    fire(notification, "click");
  }

  function raise(notification, background, raisedAt) {
    const id = newId(++sequence);
    Object.defineProperty(notification, "_id", { value: id });

    // The replaced one must stop being a click target.
    if (notification.tag !== "") {
      for (const other of Array.from(live.values())) {
        if (other.tag === notification.tag) close(other);
      }
    }
    live.set(id, notification);
    while (live.size > MAX_TRACKED_NOTIFICATIONS) close(live.values().next().value);

    const seenAt = interactions;
    const raisedAs = sequence;
    // Now, not at the answer: answers and native deliveries can complete out of order.
    focusClick = null;

    const { title, body, icon, silent } = notification;
    invoke("send_notification", { params: { id, title, body, icon, silent } }).then(
      (outcome) => {
        if (live.get(id) !== notification) {
          // Closed or replaced meanwhile: the native side knows the id only now.
          withdraw(id);
          return;
        }
        const unseen = interactions === seenAt;
        const result = outcome && typeof outcome === "object" ? outcome : {};
        if (result.suppressed) {
          // Another window showed it and counted it; this window's next interaction still clears the badge.
          forget(notification);
          if (unseen && !pageManaged) autoBadge = true;
          return;
        }
        if (unseen && sequence === raisedAs && background && !result.nativeClick) {
          focusClick = { id, at: raisedAt };
        }
        fire(notification, "show");
        if (unseen) incrementBadge();
      },
      () => {
        if (live.get(id) !== notification) return;
        forget(notification);
        fire(notification, "error");
      },
    );
  }

  function normalizeBadgeCount(count) {
    if (typeof count !== "number" || !Number.isFinite(count)) {
      throw new TypeError("Badge count must be a finite number.");
    }
    const whole = Math.floor(count);
    return whole > 0 ? Math.min(whole, 99999) : 0;
  }

  function clearAppBadge() {
    pageManaged = false;
    autoBadge = false;
    return invoke("clear_dock_badge").then(ignore, ignore);
  }

  function setAppBadge(count) {
    let shown;
    if (count === undefined) {
      shown = { command: "set_dock_badge_label", args: { label: DOT_LABEL } };
    } else {
      let whole;
      try {
        whole = normalizeBadgeCount(count);
      } catch (error) {
        return NativePromise.reject(error);
      }
      if (whole === 0) return clearAppBadge();
      shown = { command: "set_dock_badge", args: { count: whole } };
    }
    pageManaged = true;
    autoBadge = false;
    return invoke(shown.command, shown.args).then(ignore, ignore);
  }

  // Where the platform reports no clicks. A focus cannot be told from the user switching back by hand,
  // so only the latest notification raised in the background, within a minute, takes it as a click.
  function focused() {
    interactions++;
    const candidate = focusClick;
    focusClick = null;
    if (candidate && Date.now() - candidate.at <= FOCUS_CLICK_WINDOW_MS) routeClick(candidate.id);
  }

  function interacted() {
    interactions++;
    // The user is reading the page: a later focus is an application switch.
    focusClick = null;
    if (!pageManaged && autoBadge) {
      autoBadge = false;
      invoke("clear_dock_badge").catch(ignore);
    }
  }

  modules.notifications.install({ raise, close, routeClick, setAppBadge, clearAppBadge, focused, interacted });
})();
