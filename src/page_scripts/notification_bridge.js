// Notification and badge bridge, the page's side: top frame, installed at once, not at DOMContentLoaded, so
// that a site's feature detection already finds it. What sends, withdraws and counts (notification_delivery.js)
// is installed once the page has parsed; what the page asks before then waits for it, in order.
(function () {
  "use strict";
  if (window.top !== window) return;
  const bridge = window.__KELO__;
  if (!bridge || typeof bridge.invoke !== "function") return;
  if (typeof EventTarget !== "function" || typeof Event !== "function") return;
  const modules = window[Symbol.for("kelo.modules")];
  if (!modules || modules.notifications) return;

  // Taken now, before the page can replace them.
  const NativePromise = Promise;
  const PageEventTarget = EventTarget;
  const listen = EventTarget.prototype.addEventListener;
  const unlisten = EventTarget.prototype.removeEventListener;

  let permission = "granted";
  let delivery = null;
  const waiting = [];

  // The delivery's `method`, called now or, before it is installed, once it is; a promise of its answer.
  function deliver(method, ...args) {
    if (delivery) return delivery[method](...args);
    return new NativePromise((resolve, reject) => {
      waiting.push(() => {
        try {
          resolve(delivery[method](...args));
        } catch (error) {
          reject(error);
        }
      });
    });
  }

  // Unknown focus counts as the background.
  function inBackground() {
    try {
      return typeof document.hasFocus !== "function" || !document.hasFocus();
    } catch (_) {
      return true;
    }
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
        Object.defineProperty(this, "_handlers", { value: new Map() });
        // Where the user was when it was raised, not when it is sent.
        deliver("raise", this, inBackground(), Date.now());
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
        deliver("close", this);
      }
    };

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
  // Native code reports clicks here; a notification raised before the delivery came has none yet.
  define(window, "__keloNotificationClick", (id) => delivery && delivery.routeClick(id));
  define(navigator, "setAppBadge", (count) => deliver("setAppBadge", count));
  define(navigator, "clearAppBadge", () => deliver("clearAppBadge"));

  // The user's clicks and keys from document start, before anything the page adds can stop them.
  listen.call(window, "focus", () => delivery && delivery.focused());
  const interacted = () => delivery && delivery.interacted();
  listen.call(document, "click", interacted, true);
  listen.call(document, "keydown", interacted, true);

  modules.notifications = {
    install(made) {
      if (delivery) return;
      delivery = made;
      for (const call of waiting.splice(0)) call();
    },
  };
})();
