// A clock for a jsdom window: its timers run only when a test moves the time, in time order,
// with the page's promises (bridge answers, mutation records) settled before, between and after.
const settle = () => new Promise((resolve) => setImmediate(resolve));

function installClock(window) {
  const clock = { now: 0, timers: [], nextId: 1 };
  const add = (callback, delay = 0, period) => {
    clock.timers.push({ id: clock.nextId, at: clock.now + delay, period, callback });
    return clock.nextId++;
  };
  window.setTimeout = (callback, delay) => add(callback, delay);
  window.setInterval = (callback, period) => add(callback, period, period);
  window.clearTimeout = window.clearInterval = (id) => {
    clock.timers = clock.timers.filter((timer) => timer.id !== id);
  };
  clock.advanceTo = async (time) => {
    await settle();
    for (;;) {
      clock.timers.sort((a, b) => a.at - b.at);
      if (!clock.timers.length || clock.timers[0].at > time) break;
      const timer = clock.timers[0];
      clock.now = timer.at;
      if (timer.period) timer.at += timer.period;
      else clock.timers.shift();
      timer.callback();
      await settle();
    }
    clock.now = time;
  };
  clock.advanceBy = (ms) => clock.advanceTo(clock.now + ms);
  return clock;
}

module.exports = { installClock, settle };
