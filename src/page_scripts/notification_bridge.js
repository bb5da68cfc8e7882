// Notification and badge bridge: top frame, installed at once, not at DOMContentLoaded, so that a
// site's feature detection already finds it.
(function () {
  "use strict";
  if (window.top !== window) return;
  const bridge = window.__KELO__;
  if (!bridge || typeof bridge.invoke !== "function") return;
  if (typeof EventTarget !== "function" || typeof Event !== "function") return;

  const MAX_TRACKED_NOTIFICATIONS = 200;
  const FOCUS_CLICK_WINDOW_MS = 60000;
  const DOT_LABEL = "\u2022";

  // Taken now, before the page can replace them.
  const NativePromise = Promise;
  const NativeEvent = Event;
  const PageEventTarget = EventTarget;
  const listen = EventTarget.prototype.addEventListener;
  const unlisten = EventTarget.prototype.removeEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;

  const live = new Map();
  let sequence = 0;
  let interactions = 0;
  let focusClick = null;
  let pageManaged = false;
  let autoBadge = false;
  let permission = "granted";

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

  // Unknown focus counts as the background.
  function inBackground() {
    try {
      return typeof document.hasFocus !== "function" || !document.hasFocus();
    } catch (_) {
      return true;
    }
  }

  function newId(number) {
    const digits = Math.random().toString(36).split(".")[1] || "";
    return "kelo-" + number + "-" + digits.slice(0, 8);
  }

  function iconAddress(icon) {
    if (!icon) return "";
    if (typeof icon !== "string" || !icon.startsWith("/")) return icon;
    try {
      return new URL(icon, window.location.href).href;
    } catch (_) {
      return icon;
    }
  }

  // Safari before 14 has EventTarget but cannot construct one; a fragment carries real event state.
  function eventTargetBase() {
    try {
      new PageEventTarget();
      return PageEventTarget;
    } catch (_) {
      return class extends PageEventTarget {
        constructor() {
          const fragment = document.createDocumentFragment();
          Object.setPrototypeOf(fragment, new.target.prototype);
          return fragment;
        }
      };
    }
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

  // The class is made on the page's first use of it: most pages never raise a notification.
  let KeloNotification = null;

  function notificationClass() {
    if (KeloNotification) return KeloNotification;
    KeloNotification = class KeloNotification extends eventTargetBase() {
      constructor(title, options) {
        super();
        const settings = options == null ? {} : options;
        this.title = title === undefined ? "" : String(title);
        this.body = settings.body ?? "";
        this.tag = settings.tag ?? "";
        this.data = settings.data ?? null;
        this.dir = settings.dir ?? "auto";
        this.lang = settings.lang ?? "";
        this.silent = settings.silent ?? false;
        this.requireInteraction = settings.requireInteraction ?? false;
        this.timestamp = settings.timestamp ?? Date.now();
        this.icon = iconAddress(settings.icon);
        const id = newId(++sequence);
        Object.defineProperty(this, "_id", { value: id });
        Object.defineProperty(this, "_handlers", { value: new Map() });

        // The replaced one must stop being a click target.
        if (this.tag !== "") {
          for (const other of Array.from(live.values())) {
            if (other.tag === this.tag) close(other);
          }
        }
        live.set(id, this);
        while (live.size > MAX_TRACKED_NOTIFICATIONS) close(live.values().next().value);

        const background = inBackground();
        const raisedAt = Date.now();
        const seenAt = interactions;
        const raisedAs = sequence;
        // Now, not at the answer: answers and native deliveries can complete out of order.
        focusClick = null;

        const params = { id, title: this.title, body: this.body, icon: this.icon, silent: this.silent };
        invoke("send_notification", { params }).then(
          (outcome) => {
            if (live.get(id) !== this) {
              // Closed or replaced meanwhile: the native side knows the id only now.
              withdraw(id);
              return;
            }
            const unseen = interactions === seenAt;
            const result = outcome && typeof outcome === "object" ? outcome : {};
            if (result.suppressed) {
              // Another window showed it and counted it; this window's next interaction still clears the badge.
              forget(this);
              if (unseen && !pageManaged) autoBadge = true;
              return;
            }
            if (unseen && sequence === raisedAs && background && !result.nativeClick) {
              focusClick = { id, at: raisedAt };
            }
            fire(this, "show");
            if (unseen) incrementBadge();
          },
          () => {
            if (live.get(id) !== this) return;
            forget(this);
            fire(this, "error");
          },
        );
      }

      static get permission() {
        return permission;
      }

      static set permission(value) {
        permission = value;
      }

      static requestPermission(callback) {
        if (typeof callback === "function") callback(permission);
        return NativePromise.resolve(permission);
      }

      close() {
        close(this);
      }
    }

    for (const type of ["click", "close", "show", "error"]) {
      Object.defineProperty(KeloNotification.prototype, "on" + type, {
        enumerable: true,
        configurable: true,
        get() {
          return this._handlers.get(type) || null;
        },
        set(handler) {
          const previous = this._handlers.get(type);
          if (previous) unlisten.call(this, type, previous);
          if (typeof handler === "function") {
            this._handlers.set(type, handler);
            listen.call(this, type, handler);
          } else {
            this._handlers.delete(type);
          }
        },
      });
    }
    return KeloNotification;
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

  function define(target, name, value) {
    try {
      Object.defineProperty(target, name, { value, configurable: true, writable: true });
    } catch (_) {
      // The page keeps what it has.
    }
  }

  // Found by feature detection from document start, made when first read; what the page assigns replaces it.
  try {
    Object.defineProperty(window, "Notification", {
      get: () => {
        const made = notificationClass();
        define(window, "Notification", made);
        return made;
      },
      set: (value) => define(window, "Notification", value),
      configurable: true,
    });
  } catch (_) {
    // The page keeps what it has.
  }
  define(window, "__keloNotificationClick", routeClick);
  define(navigator, "setAppBadge", setAppBadge);
  define(navigator, "clearAppBadge", clearAppBadge);

  // Where the platform reports no clicks. A focus cannot be told from the user switching back by hand,
  // so only the latest notification raised in the background, within a minute, takes it as a click.
  window.addEventListener("focus", function () {
    interactions++;
    const candidate = focusClick;
    focusClick = null;
    if (candidate && Date.now() - candidate.at <= FOCUS_CLICK_WINDOW_MS) routeClick(candidate.id);
  });

  function onInteraction() {
    interactions++;
    // The user is reading the page: a later focus is an application switch.
    focusClick = null;
    if (!pageManaged && autoBadge) {
      autoBadge = false;
      invoke("clear_dock_badge").catch(ignore);
    }
  }
  document.addEventListener("click", onInteraction, true);
  document.addEventListener("keydown", onInteraction, true);
})();
